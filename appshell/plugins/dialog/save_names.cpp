#include "save_names.hpp"

#include <filesystem>

namespace appshell::dialog {

std::string safe_file_name(std::string_view name) {
  std::string safe;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    safe += (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) ? '_' : c;
  }
  if (safe.empty() || safe == "." || safe == "..") return "_";
  return safe;
}

std::string with_filter_extension(const std::string& path, const std::vector<std::string>* active_extensions) {
  if (!active_extensions || active_extensions->empty() || active_extensions->front().empty()) return path;
  if (std::filesystem::path(path).filename().has_extension()) return path;
  return path + "." + active_extensions->front();
}

}  // namespace appshell::dialog
