#pragma once
// The shell's path resolver: the per-user application data folder and the resource folder.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace appshell {

// The user's base folders: $XDG_DATA_HOME (or ~/.local/share) and $XDG_CONFIG_HOME (or ~/.config).
[[nodiscard]] std::expected<std::filesystem::path, std::string> data_home();
[[nodiscard]] std::expected<std::filesystem::path, std::string> config_home();

// $XDG_DATA_HOME (or ~/.local/share) joined with the application's identifier; nothing is created.
[[nodiscard]] std::expected<std::filesystem::path, std::string> app_data_dir(std::string_view identifier);

// The running executable; after the file was replaced (an update), the path of the new one.
[[nodiscard]] std::expected<std::filesystem::path, std::string> executable_path();

// The folder of the running executable.
[[nodiscard]] std::expected<std::filesystem::path, std::string> resource_dir();

}  // namespace appshell
