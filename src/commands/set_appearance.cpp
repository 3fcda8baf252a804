#include "commands/set_appearance.hpp"

#include <algorithm>

namespace sablo {

namespace {

// Plain ASCII lower-casing decides the same as full Unicode lower-casing here: no character outside ASCII
// lower-cases to one of the letters of "mica", "acrylic" or "none".
std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  });
  return lower;
}

}  // namespace

std::expected<void, std::string> set_appearance(appshell::Window& window, std::string_view theme,
                                                std::string_view appearance) {
  // Every call starts from a window without backdrop, a failing one included.
  window.clear_mica();
  window.clear_acrylic();

  const bool dark = theme == "dark";
  const appshell::Acrylic acrylic = dark ? appshell::Acrylic{dark_acrylic_tint, kDarkSolidFallback}
                                         : appshell::Acrylic{light_acrylic_tint, kLightSolidFallback};
  const std::string effect = lower_ascii(appearance);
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
