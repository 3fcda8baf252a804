#pragma once
// The backdrop behind the transparent page of a window: mica, acrylic or none, dark or light.

#include "appshell/window.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace sablo {

inline constexpr appshell::Rgba kDarkAcrylicTint{18, 18, 18, 125};
inline constexpr appshell::Rgba kLightAcrylicTint{240, 240, 240, 80};
// What Windows paints for its materials when they cannot be drawn; acrylic paints it where nothing blurs.
inline constexpr appshell::Rgba kDarkSolidFallback{0x20, 0x20, 0x20, 0xFF};
inline constexpr appshell::Rgba kLightSolidFallback{0xF3, 0xF3, 0xF3, 0xFF};

// Clears both effects, then applies the one that appearance names (any case). The dark variant is chosen
// only by a theme of exactly "dark". Mica that cannot be applied falls back to acrylic.
[[nodiscard]] std::expected<void, std::string> set_appearance(appshell::Window& window, std::string_view theme,
                                                              std::string_view appearance);

}  // namespace sablo
