#pragma once
// The HTTP client of a plugin that sends the page's requests (http, updater): the test CA when a test
// configuration names one, a connect timeout, and a request that receives nothing for 30 s fails, so a
// silent server cannot hold a caller that retries only failed attempts for ever. A server that drips a byte
// now and then passes that test, so each such request also has kPageRequestTimeLimit.

#include "appshell/app.hpp"
#include "base/net/http_client.hpp"

#include <chrono>
#include <expected>
#include <string>

namespace appshell {

// The longest a page's request (or an update check) may take, redirects and body included: the 8 MiB of a
// one-call answer at 1 Mbit/s take 70 s.
inline constexpr std::chrono::seconds kPageRequestTimeLimit{120};

[[nodiscard]] inline std::expected<base::net::Client, std::string> make_plugin_http_client(const App& app) {
  base::net::ClientOptions options;
  options.connect_timeout = std::chrono::seconds(15);
  options.low_speed_bytes = 1;
  options.low_speed_time = std::chrono::seconds(30);
  // A burst of the page's requests (a busy chat makes two per message) then queues for the connections
  // already open instead of opening, and shaking hands on, one each, which costs more than the requests.
  options.max_host_connections = 16;
  if (const auto& test = app.config().test; test && !test->ca_file.empty()) options.ca_file = test->ca_file;
  return base::net::Client::create(std::move(options));
}

}  // namespace appshell
