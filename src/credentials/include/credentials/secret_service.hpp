#pragma once
// Whether the user's Secret Service is there to keep the token in. Blocks on the session bus (which may
// start the service for the question): run it on the worker pool.

#include <expected>
#include <string>

namespace sablo::credentials {

// Nothing when a Secret Service answers on the session bus; else why not, as the bus tells it.
[[nodiscard]] std::expected<void, std::string> secret_service_answers();

}  // namespace sablo::credentials
