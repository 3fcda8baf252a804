#pragma once
// The Moravel bearer token in the user's Secret Service (libsecret), for the commands get_token,
// set_token and delete_token. The token is never logged and never written to a file; after the first
// read it is kept in memory and kept up to date by set and delete, so a request costs no round trip.
//
// Each call may block on the Secret Service: run it on the worker pool. Failures (no Secret Service,
// a locked collection) are "credential storage error: {cause}".

#include <expected>
#include <optional>
#include <string>

namespace sablo::credentials {

[[nodiscard]] std::expected<std::optional<std::string>, std::string> get_token();
[[nodiscard]] std::expected<void, std::string> set_token(const std::string& token);
// Deleting when no token is stored is no error.
[[nodiscard]] std::expected<void, std::string> delete_token();

}  // namespace sablo::credentials
