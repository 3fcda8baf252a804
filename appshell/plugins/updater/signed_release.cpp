/*
 * Checks what a verified signature's trusted comment vouches for before an update is accepted. The
 * comment must be exactly three space-separated words: the program's release word, the version the
 * manifest offers and this build's platform. That version must also be newer than the running one.
 * Each failed check returns text naming what differed.
 */
#include "signed_release.hpp"

#include "release.hpp"
#include "semver.hpp"

#include <vector>

namespace appshell {

namespace {

// Splits on single spaces, so two spaces in a row give an empty word and the word count no longer
// matches.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto end = text.find(' ');
    out.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace

std::expected<void, std::string> check_signed_release(std::string_view trusted_comment, std::string_view release,
                                                      std::string_view offered_version,
                                                      std::string_view running_version) {
  auto parts = words(trusted_comment);
  if (release.empty() || parts.size() != 3 || parts[0] != release)
    return std::unexpected("the package's signed comment does not name a release (\"" + std::string(release) +
                           " <version> <platform>\"): " + std::string(trusted_comment));
  std::string_view version = parts[1], platform = parts[2];
  if (platform != platform_key())
    return std::unexpected("the package is signed for " + std::string(platform) + ", not for " + platform_key());
  // The version is compared as text first, so "1.2.0" and "1.2.0+b" differ here even though they
  // rank equal.
  if (version != offered_version)
    return std::unexpected("the package is signed as version " + std::string(version) + ", but the update offers " +
                           std::string(offered_version));
  auto signed_version = SemVer::parse(version);
  if (!signed_version) return std::unexpected(signed_version.error());
  auto running = SemVer::parse(running_version);
  if (!running) return std::unexpected(running.error());
  // The version must be strictly newer, so a package signed for the running version is refused
  // like an older one. For example, "app 1.3.0 linux-x86_64" passes with release "app", offered
  // "1.3.0" and running "1.2.9".
  if (!(*signed_version > *running))
    return std::unexpected("the package's signed version " + std::string(version) +
                           " is not newer than the running version " + std::string(running_version));
  return {};
}

}  // namespace appshell
