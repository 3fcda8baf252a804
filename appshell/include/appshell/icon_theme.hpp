#pragma once
// The application's icon in the user's icon theme (freedesktop.org's hicolor), where desktop entries, task
// bars and menus find it by name.

#include "appshell/config.hpp"

#include <expected>
#include <filesystem>
#include <string>

namespace appshell {

// Writes each image to <data_home>/icons/hicolor/<size>x<size>/apps/<name>.png and the drawing to
// .../scalable/apps/<name>.svg; files that already hold the same bytes are left alone. Nothing for an icon
// without a name.
[[nodiscard]] std::expected<void, std::string> install_icon(const AppIcon& icon,
                                                            const std::filesystem::path& data_home);

}  // namespace appshell
