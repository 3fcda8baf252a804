/*
 * Turns the test harness's settings into a TestConfiguration. test_configuration_from_environment
 * reads the switches. When SABLO_TEST_CONFIG names a file, it reads that file with read_json_file
 * and validates it with parse_test_configuration. The parser checks each known member's type
 * before storing it and fails on the first mismatch, so a partly valid file yields no
 * configuration at all.
 */
#include "app_context/app_context.hpp"

#include "base/json_reader.hpp"
#include "base/os_error.hpp"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace sablo {

namespace {

std::expected<nlohmann::json, std::string> read_json_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot read the test configuration " + path + ": " + base::os_error_text(errno));
  // The file is read whole and in binary mode, so the JSON reader sees its bytes unchanged.
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  auto document = base::read_json(text);
  if (!document)
    return std::unexpected("the test configuration " + path + " is not JSON the program can read (" + document.error() +
                           ")");
  return document;
}

}  // namespace

std::expected<TestConfiguration, std::string> parse_test_configuration(const nlohmann::json& document) {
  auto fail = [](std::string_view why) { return std::unexpected("invalid test configuration: " + std::string(why)); };
  if (!document.is_object()) return fail("not an object");
  TestConfiguration test;
  // Members other than these four are not ours to read: a test configuration cannot reach anything else.
  if (document.contains("services")) {
    const auto& services = document["services"];
    if (!services.is_object()) return fail("services is not an object");
    // Every address is checked before anything is stored, so one bad entry keeps the whole
    // services object out.
    for (const auto& [name, address] : services.items()) {
      if (!address.is_string()) return fail("the address of " + name + " is not a text");
    }
    test.services = services;
  }
  // Each path is set only when its key is present. An absent key keeps the TestSettings default,
  // and a non-text value fails the document.
  for (const auto& [key, path] :
       {std::pair{"ca_file", &test.settings.ca_file}, {"cert_file", &test.settings.cert_file}}) {
    if (!document.contains(key)) continue;
    if (!document[key].is_string()) return fail(std::string(key) + " is not a text");
    *path = document[key].get<std::string>();
  }
  if (document.contains("fake_hosts")) {
    const auto& hosts = document["fake_hosts"];
    if (!hosts.is_array()) return fail("fake_hosts is not a list");
    for (const auto& host : hosts) {
      if (!host.is_string()) return fail("fake_hosts holds something other than host names");
      test.settings.fake_hosts.push_back(host.get<std::string>());
    }
  }
  return test;
}

std::expected<std::optional<TestConfiguration>, std::string> test_configuration_from_environment() {
  const char* path = std::getenv("SABLO_TEST_CONFIG");
  const auto switched_on = [](const char* name) {
    const char* value = std::getenv(name);
    return value && std::string_view(value) == "1";
  };
  const bool automated = switched_on("SABLO_AUTOMATION");
  const bool inspectable = switched_on("SABLO_INSPECTABLE");
  // An empty SABLO_TEST_CONFIG counts as unset. Only the exact value "1" turns a flag on, so
  // "true" or "yes" leave it off.
  if ((!path || !*path) && !automated && !inspectable) return std::nullopt;

  TestConfiguration test;
  if (path && *path) {
    const auto document = read_json_file(path);
    if (!document) return std::unexpected(document.error());
    auto parsed = parse_test_configuration(*document);
    if (!parsed) return std::unexpected(parsed.error());
    test = std::move(*parsed);
  }
  // With a flag set but no file named, the result is a default configuration carrying only the
  // flags.
  test.settings.automation = automated;
  test.settings.inspectable = inspectable;
  return test;
}

}  // namespace sablo
