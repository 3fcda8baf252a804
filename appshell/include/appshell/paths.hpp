#pragma once
// The shell's path resolver: the per-user application data folder and the resource folder.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace appshell {

// $XDG_DATA_HOME (or ~/.local/share) joined with the application's identifier; nothing is created.
[[nodiscard]] std::expected<std::filesystem::path, std::string> app_data_dir(std::string_view identifier);

// The folder of the running executable.
[[nodiscard]] std::expected<std::filesystem::path, std::string> resource_dir();

}  // namespace appshell
