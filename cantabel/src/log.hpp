#pragma once
// The library's diagnostic lines: "[Error] function::line - message" on standard error and
// "[Info] message" on standard output. They carry no behaviour.

#include <source_location>
#include <string_view>

namespace cantabel {

// The line number is that of the reporting statement, which is where the call is written.
void LogError(std::string_view message, std::string_view function,
              std::source_location where = std::source_location::current()) noexcept;
void LogInfo(std::string_view message) noexcept;

}  // namespace cantabel
