// libFuzzer target: any bytes as the text of a playlist and of its address. The variant list, the
// segment lines, the local playlist and the media check read them as text; the URL rule reads them as
// the playlist's address and as a line; the line reader reads them from a pipe. Nothing may crash,
// leak or read outside the input.

#include "line_reader.hpp"
#include "local_playlist.hpp"
#include "media_segment.hpp"
#include "playlist_text.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Whatever the pipe holds comes back as lines, a line not in UTF-8, or its end.
void read_lines(std::string_view text) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  // The fuzzer's inputs stay below the pipe's buffer (-max_len), so one write never blocks.
  if (::write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
  ::close(fds[1]);
  sablo::m3u8::LineReader reader(fds[0]);
  std::string line;
  for (;;) {
    const auto result = reader.next(line);
    if (result != sablo::m3u8::LineReader::Result::Line && result != sablo::m3u8::LineReader::Result::NotUtf8) break;
  }
  ::close(fds[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const auto fixed_base = sablo::m3u8::playlist_base("https://cdn.example/vod/abc/index.m3u8?token=1");
  (void)sablo::m3u8::parse_variants(text, *fixed_base);
  for (std::string_view line : sablo::m3u8::playlist_lines(text))
    (void)sablo::m3u8::playlist_line_url(*fixed_base, line);
  (void)sablo::m3u8::local_playlist_text(text);
  (void)sablo::m3u8::is_media_segment(text);

  // The same bytes as the playlist's own address, up to the first line end.
  const std::string address(text.substr(0, text.find('\n')));
  if (auto base = sablo::m3u8::playlist_base(address)) {
    (void)sablo::m3u8::parse_variants(text, *base);
    (void)sablo::m3u8::playlist_line_url(*base, address);
  }
  read_lines(text);
  return 0;
}
