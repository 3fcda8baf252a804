#pragma once
// The program's icon: the maker's mark on a dark tile, drawn by scripts/draw-icon.sh into config/icons/ and
// compressed into the program when it is built.

#include "appshell/config.hpp"

#include <expected>
#include <string>

namespace sablo {

// Every size of the icon and its scalable drawing, named `name` in the icon theme.
[[nodiscard]] std::expected<appshell::AppIcon, std::string> app_icon(const std::string& name);

// The 32 x 32 image of the icon, decoded: the tray shows it.
[[nodiscard]] std::expected<appshell::RgbaImage, std::string> default_icon(const appshell::AppIcon& icon);

}  // namespace sablo
