#pragma once
// Decoding a PNG image into the shell's pixel form.

#include "appshell/config.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace appshell {

// The image's pixels (RGBA, unpremultiplied, rows top to bottom); an error text for bytes that are no PNG.
[[nodiscard]] std::expected<RgbaImage, std::string> decode_png(std::span<const std::uint8_t> png);

}  // namespace appshell
