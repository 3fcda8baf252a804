#pragma once
// AppContext: everything about the application that is fixed when the program is built, plus the test
// harness's settings when the environment names them.

#include "appshell/config.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace sablo {

struct AppContext {
  appshell::Config config;

  // An outside service's base address by its name in config/services.json ("moravel_api",
  // "ffmpeg_download_base", ...); empty for a name that has none.
  [[nodiscard]] std::string service(std::string_view name) const;
};

// What a test harness may change: service addresses, a CA to trust and the hosts it vouches for, and
// automation, an inspectable page. Nothing that protects the user (allow list, capability, updater key, https rules).
struct TestConfiguration {
  nlohmann::json services = nlohmann::json::object();
  appshell::TestSettings settings;
};

// Reads the test configuration from the JSON form of the file that SABLO_TEST_CONFIG names:
// {"services": {name: address}, "ca_file": path, "cert_file": path, "fake_hosts": [host]}.
[[nodiscard]] std::expected<TestConfiguration, std::string> parse_test_configuration(const nlohmann::json& document);

// The environment's test configuration: SABLO_TEST_CONFIG, SABLO_AUTOMATION=1 and SABLO_INSPECTABLE=1 (the
// page's developer extras, for the benchmarks' timeline); none when none is set.
[[nodiscard]] std::expected<std::optional<TestConfiguration>, std::string> test_configuration_from_environment();

// Builds the context from the compiled-in configuration, with the test configuration's changes if any.
[[nodiscard]] std::expected<AppContext, std::string> build_app_context(
    const std::optional<TestConfiguration>& test = std::nullopt);

// What the start-up thread runs: the context with the environment's test configuration.
[[nodiscard]] std::expected<AppContext, std::string> create_app_context();

}  // namespace sablo
