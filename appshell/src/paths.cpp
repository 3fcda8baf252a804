#include "appshell/paths.hpp"

#include <cstdlib>
#include "appshell/os_error.hpp"

#include <system_error>

namespace appshell {

namespace {

std::filesystem::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // The base-directory rules ignore relative values.
  if (value && *value && value[0] == '/') return value;
  return {};
}

}  // namespace

std::expected<std::filesystem::path, std::string> app_data_dir(std::string_view identifier) {
  std::filesystem::path base = absolute_env("XDG_DATA_HOME");
  if (base.empty()) {
    std::filesystem::path home = absolute_env("HOME");
    if (home.empty()) return std::unexpected("unknown path");
    base = home / ".local" / "share";
  }
  return base / identifier;
}

std::expected<std::filesystem::path, std::string> resource_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(os_error_text(ec));
  return exe.parent_path();
}

}  // namespace appshell
