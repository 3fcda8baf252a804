/*
 * Builds the file names the save dialog suggests and returns. safe_file_name cleans a suggested
 * name byte by byte and keeps UTF-8 characters whole. suggestion_for splits the page's default
 * path into a folder and a name, and with_filter_extension appends the active filter's first
 * extension.
 */
#include "save_names.hpp"

#include "base/ascii.hpp"

#include <algorithm>
#include <filesystem>

namespace appshell::dialog {

namespace {

constexpr std::size_t kMaxStemBytes = 200;
constexpr std::size_t kMaxExtensionBytes = 32;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Separators and control characters, one "_" each; C1 controls are two bytes in UTF-8.
std::string without_separators_or_controls(std::string_view name) {
  std::string safe;
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto byte = static_cast<unsigned char>(name[i]);
    // C1 controls U+0080 to U+009F are 0xC2 followed by 0x80 to 0x9F; both bytes become one "_".
    if (byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F &&
        is_continuation(name[i + 1])) {
      safe += '_';
      ++i;
    } else {
      safe += (byte == '/' || byte == '\\' || byte < 0x20 || byte == 0x7f) ? '_' : name[i];
    }
  }
  return safe;
}

}  // namespace

std::string safe_file_name(std::string_view name) {
  const std::string safe = without_separators_or_controls(name);
  const std::size_t dot = safe.rfind('.');
  const bool has_extension =
      dot != std::string::npos && dot + 1 < safe.size() && safe.size() - dot <= kMaxExtensionBytes + 1;
  std::string_view stem = std::string_view(safe).substr(0, has_extension ? dot : safe.size());
  const std::string_view extension = std::string_view(safe).substr(stem.size());

  stem.remove_prefix(std::min(stem.find_first_not_of('.'), stem.size()));
  if (stem.size() > kMaxStemBytes) {
    std::size_t cut = kMaxStemBytes;
    while (cut > 0 && is_continuation(stem[cut])) --cut;
    stem = stem.substr(0, cut);
  }
  return (stem.empty() ? std::string("_") : std::string(stem)) + std::string(extension);
}

Suggestion suggestion_for(const std::string& default_path) {
  const std::filesystem::path path(default_path);
  // A relative default path is taken whole as a name, so "videos/clip.mp4" becomes
  // "videos_clip.mp4"; an empty one suggests nothing.
  if (!path.is_absolute()) return {std::nullopt, default_path.empty() ? "" : safe_file_name(default_path)};
  const std::string name = path.filename().string();
  return {path.parent_path().string(), name.empty() ? "" : safe_file_name(name)};
}

std::string with_filter_extension(const std::string& path, const std::vector<std::string>* active_extensions) {
  if (!active_extensions || active_extensions->empty() || active_extensions->front().empty()) return path;
  const std::filesystem::path name = std::filesystem::path(path).filename();
  // A name such as ".hidden" has no extension here, so under an mp4 filter it becomes
  // ".hidden.mp4".
  if (name.has_extension()) {
    const std::string extension = base::ascii_lower(name.extension().string().substr(1));
    for (const auto& allowed : *active_extensions)
      if (base::ascii_lower(allowed) == extension) return path;
  }
  return path + "." + active_extensions->front();
}

}  // namespace appshell::dialog
