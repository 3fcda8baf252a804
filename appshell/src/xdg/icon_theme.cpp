/*
 * Copies an app's icon into the hicolor theme under data_home: one PNG per size in
 * "{size}x{size}/apps" and an optional SVG in "scalable/apps". Each is written only when its
 * content differs, and an empty name installs nothing.
 */
#include "appshell/icon_theme.hpp"

#include "appshell/atomic_file.hpp"

#include <string_view>

namespace appshell {

namespace {

std::expected<void, std::string> write_if_changed(const std::filesystem::path& path, std::string_view content) {
  // An absent or unreadable file falls through to the atomic write; a file with the same content
  // is left untouched.
  if (auto current = read_file(path); current && *current == content) return {};
  return write_file_atomically(path, content);
}

}  // namespace

std::expected<void, std::string> install_icon(const AppIcon& icon, const std::filesystem::path& data_home) {
  if (icon.name.empty()) return {};
  const auto theme = data_home / "icons" / "hicolor";
  for (const auto& image : icon.images) {
    const std::string size = std::to_string(image.size);
    const std::string_view bytes(reinterpret_cast<const char*>(image.png.data()), image.png.size());
    // The first failed write ends the install, leaving later images unwritten.
    if (auto written = write_if_changed(theme / (size + "x" + size) / "apps" / (icon.name + ".png"), bytes); !written)
      return written;
  }
  if (icon.svg.empty()) return {};
  return write_if_changed(theme / "scalable" / "apps" / (icon.name + ".svg"), icon.svg);
}

}  // namespace appshell
