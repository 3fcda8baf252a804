/*
 * Finds the program's folders: the data and config homes from their XDG variables or a fallback
 * under HOME, the application's data folder beneath the data home, and the folder of the running
 * executable for its resources. Each result is an expected that holds a message instead of a path
 * when the environment or /proc cannot supply one, and the app and resource folders pass such a
 * failure on unchanged.
 */
#include "appshell/paths.hpp"

#include <cstdlib>
#include "base/os_error.hpp"

#include <system_error>

namespace appshell {

namespace {

// Empty when the variable is unset, empty or relative, so callers treat all three cases as absent.
std::filesystem::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // The base-directory rules ignore relative values.
  if (value && *value && value[0] == '/') return value;
  return {};
}

std::expected<std::filesystem::path, std::string> base_dir(const char* variable,
                                                           const std::filesystem::path& fallback) {
  std::filesystem::path base = absolute_env(variable);
  if (!base.empty()) return base;
  std::filesystem::path home = absolute_env("HOME");
  // Neither the variable nor HOME is usable (for example HOME=relative/dir), so no path can be
  // built.
  if (home.empty()) return std::unexpected("unknown path");
  return home / fallback;
}

}  // namespace

std::expected<std::filesystem::path, std::string> data_home() {
  return base_dir("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::expected<std::filesystem::path, std::string> config_home() { return base_dir("XDG_CONFIG_HOME", ".config"); }

std::expected<std::filesystem::path, std::string> app_data_dir(std::string_view identifier) {
  auto base = data_home();
  if (!base) return base;
  return *base / identifier;
}

std::expected<std::filesystem::path, std::string> executable_path() {
  std::error_code ec;
  std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) return std::unexpected(base::os_error_text(ec));
  // The kernel marks a file that was replaced since it was started.
  constexpr std::string_view kReplaced = " (deleted)";
  // For example "/opt/app/bin (deleted)" becomes "/opt/app/bin".
  if (exe.ends_with(kReplaced)) exe.resize(exe.size() - kReplaced.size());
  return exe;
}

std::expected<std::filesystem::path, std::string> resource_dir() {
  auto exe = executable_path();
  if (!exe) return exe;
  return exe->parent_path();
}

}  // namespace appshell
