#pragma once
// The tracks of the fake player's playlist mode, read from a text file of one track a line: title,
// artist, length in seconds and cover URL, separated by tabs (the cover may be empty).

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace sablo::fakes {

struct Track {
  std::string title;
  std::string artist;
  std::string art_url;
  std::int64_t length_us = 0;
};

// Every non-empty line is a track; a line of another shape or a length that is not a positive whole
// number fails the whole list, naming its line.
[[nodiscard]] std::expected<std::vector<Track>, std::string> parse_playlist(std::string_view text);
[[nodiscard]] std::expected<std::vector<Track>, std::string> read_playlist(const std::string& path);

}  // namespace sablo::fakes
