/*
 * Parses semantic versions and orders them by precedence. parse checks the build part after "+"
 * and then drops it. It splits dot-separated pre-release identifiers off after the first "-" and
 * requires exactly three numeric parts without leading zeros. operator<=> compares those numbers
 * first, then ranks a release above its pre-releases and compares the identifiers in turn.
 */
#include "semver.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <tuple>

namespace appshell {

namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](unsigned char c) { return std::isdigit(c); });
}

bool parse_number(std::string_view s, std::uint64_t& out) {
  // Leading zeros such as "01" are refused. A number too large for 64 bits makes from_chars report
  // an error, so it fails too.
  if (!all_digits(s) || (s.size() > 1 && s.front() == '0')) return false;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
  return error == std::errc() && end == s.data() + s.size();
}

// Always yields at least one part, and empty parts are kept: "1..2" gives {"1", "", "2"}, which
// then fails the checks.
std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto at = s.find(separator);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

bool valid_identifier(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  bool a_num = all_digits(a), b_num = all_digits(b);
  // Numeric identifiers have no leading zeros, so the longer one is larger, and equal lengths
  // compare as text: "9" < "10".
  if (a_num && b_num) return a.size() != b.size() ? a.size() <=> b.size() : a <=> b;
  // A numeric identifier ranks below an alphanumeric one.
  if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  return a <=> b;
}

}  // namespace

std::expected<SemVer, std::string> SemVer::parse(std::string_view text) {
  auto fail = [&] { return std::unexpected("invalid version: " + std::string(text)); };
  // Build metadata is validated and then dropped, so "1.0.0+a" and "1.0.0+b" compare equal.
  std::string_view rest = text.substr(0, text.find('+'));
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    for (auto part : split(text.substr(plus + 1), '.'))
      if (!valid_identifier(part)) return fail();
  }
  SemVer version;
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    for (auto part : split(rest.substr(dash + 1), '.')) {
      if (!valid_identifier(part) || (all_digits(part) && part.size() > 1 && part.front() == '0')) return fail();
      version.pre_release.emplace_back(part);
    }
    rest = rest.substr(0, dash);
  }
  auto numbers = split(rest, '.');
  if (numbers.size() != 3 || !parse_number(numbers[0], version.major) || !parse_number(numbers[1], version.minor) ||
      !parse_number(numbers[2], version.patch))
    return fail();
  return version;
}

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
  if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) return c;
  if (a.pre_release.empty() != b.pre_release.empty())
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  for (std::size_t i = 0; i < std::min(a.pre_release.size(), b.pre_release.size()); ++i)
    if (auto c = compare_identifier(a.pre_release[i], b.pre_release[i]); c != 0) return c;
  // When one list is a prefix of the other, the longer one ranks higher: 1.0.0-alpha <
  // 1.0.0-alpha.1 < 1.0.0.
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace appshell
