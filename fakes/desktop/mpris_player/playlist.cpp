// Reading the playlist file of the fake player's playlist mode.
#include "playlist.hpp"

#include <charconv>
#include <fstream>
#include <sstream>

namespace sablo::fakes {

namespace {

// Empty fields are kept: "a\t\tb" gives three fields, and "" gives one empty field.
std::vector<std::string_view> split(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const auto end = line.find(separator, start);
    fields.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

// A line needs exactly four tab-separated fields, and an empty cover still counts as one. The
// third field must be entirely an integer above zero: "215" gives 215000000 µs, while "3.5", "-2"
// and "0" fail.
std::expected<Track, std::string> parse_track(std::string_view line) {
  const auto fields = split(line, '\t');
  if (fields.size() != 4) return std::unexpected("expected title, artist, seconds and cover separated by tabs");
  std::int64_t seconds = 0;
  const auto [end, error] = std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), seconds);
  if (error != std::errc{} || end != fields[2].data() + fields[2].size() || seconds <= 0)
    return std::unexpected("the length is no positive number of seconds");
  return Track{std::string(fields[0]), std::string(fields[1]), std::string(fields[3]), seconds * 1'000'000};
}

}  // namespace

// Line numbers count every line, blank ones included. One trailing \r is dropped so CRLF files
// parse. A final newline yields an empty last line, which is skipped.
std::expected<std::vector<Track>, std::string> parse_playlist(std::string_view text) {
  std::vector<Track> tracks;
  int number = 0;
  for (auto line : split(text, '\n')) {
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    auto track = parse_track(line);
    if (!track) return std::unexpected("line " + std::to_string(number) + ": " + track.error());
    tracks.push_back(std::move(*track));
  }
  if (tracks.empty()) return std::unexpected("the playlist has no track");
  return tracks;
}

// The file is read in binary mode, so \r reaches parse_playlist unchanged and is stripped there.
std::expected<std::vector<Track>, std::string> read_playlist(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return parse_playlist(text.str());
}

}  // namespace sablo::fakes
