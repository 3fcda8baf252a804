#include "commands/set_appearance.hpp"

#include "base/ascii.hpp"

namespace sablo {

std::expected<void, std::string> set_appearance(appshell::Window& window, std::string_view theme,
                                                std::string_view appearance) {
  // Every call starts from a window without backdrop, a failing one included.
  window.clear_mica();
  window.clear_acrylic();

  const bool dark = theme == "dark";
  const appshell::Acrylic acrylic = dark ? appshell::Acrylic{kDarkAcrylicTint, kDarkSolidFallback}
                                         : appshell::Acrylic{kLightAcrylicTint, kLightSolidFallback};
  // Plain ASCII lower-casing decides the same as full Unicode lower-casing here: no character outside ASCII
  // lower-cases to one of the letters of "mica", "acrylic" or "none".
  const std::string effect = base::ascii_lower(appearance);
  if (effect == "acrylic") return window.apply_acrylic(acrylic);
  if (effect == "mica") {
    // The mica error is never reported: acrylic stands in for it.
    if (window.apply_mica(dark)) return {};
    return window.apply_acrylic(acrylic);
  }
  if (effect == "none") return {};
  return std::unexpected("Invalid theme for Windows. Use 'mica', 'acrylic', or 'none'");
}

}  // namespace sablo
