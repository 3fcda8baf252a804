#pragma once
// One release as the update manifest describes it for this platform.

#include <nlohmann/json.hpp>

#include <expected>
#include <string>

namespace appshell {

struct Release {
  std::string version;
  std::string notes;
  std::string date;
  std::string url;        // the package, https only
  std::string signature;  // the .minisig text of the package
  nlohmann::json raw;     // the whole manifest
};

// "linux-x86_64" or "linux-aarch64": the manifest's key for packages of this build.
[[nodiscard]] std::string platform_key();

[[nodiscard]] std::expected<Release, std::string> parse_manifest(const std::string& body);

}  // namespace appshell
