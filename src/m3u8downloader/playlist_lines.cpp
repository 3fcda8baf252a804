/*
 * Splits playlist text into views of the caller's text, so the lines stay valid only while that
 * text does.
 */
#include "playlist_text.hpp"

namespace sablo::m3u8 {

std::vector<std::string_view> playlist_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    std::string_view line = text.substr(0, end);
    // Only the one '\r' right before '\n' goes: "a\r\r\n" gives "a\r".
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace sablo::m3u8
