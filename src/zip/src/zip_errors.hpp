#pragma once
// The reader's error texts: a fixed kind followed by the detail.

#include <string>
#include <string_view>

namespace sablo::zip {

[[nodiscard]] inline std::string invalid_archive(std::string_view detail) {
  return "invalid Zip archive: " + std::string(detail);
}
[[nodiscard]] inline std::string unsupported_archive(std::string_view detail) {
  return "unsupported Zip archive: " + std::string(detail);
}
[[nodiscard]] inline std::string unexpected_end() { return "i/o error: unexpected end of file"; }

inline constexpr std::string_view kInvalidChecksum = "Invalid checksum";

}  // namespace sablo::zip
