#pragma once
// The default window icon: the maker's logo mark, a white M on a red disc, on a transparent ground.

#include "appshell/config.hpp"

namespace sablo {

// 32 x 32 pixels, RGBA, unpremultiplied; the window and the tray icon show it.
[[nodiscard]] appshell::RgbaImage default_icon();

}  // namespace sablo
