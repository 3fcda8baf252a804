#pragma once
// Decoding of a command's named JSON arguments, with the texts the web UI receives when one is missing
// or of the wrong type.

#include "commands/command_table.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace sablo {

// The argument under key: a text must be a JSON string, a number a JSON number (integer or fraction).
// Fails with "invalid args `<key>` for command `<command>`: <reason>".
template <typename T>
[[nodiscard]] std::expected<T, std::string> command_arg(const CommandCall& call, std::string_view key);

template <>
[[nodiscard]] std::expected<std::string, std::string> command_arg<std::string>(const CommandCall& call,
                                                                               std::string_view key);
template <>
[[nodiscard]] std::expected<double, std::string> command_arg<double>(const CommandCall& call, std::string_view key);

}  // namespace sablo
