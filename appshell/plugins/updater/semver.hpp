#pragma once
// Semantic versions (MAJOR.MINOR.PATCH, optional pre-release and build) and their precedence.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace appshell {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release

  [[nodiscard]] static std::expected<SemVer, std::string> parse(std::string_view text);
  // Build metadata does not count; a pre-release comes before its release.
  friend std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
  friend bool operator==(const SemVer& a, const SemVer& b) { return (a <=> b) == 0; }
};

}  // namespace appshell
