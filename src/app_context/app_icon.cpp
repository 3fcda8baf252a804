/*
 * Gathers the icon's embedded files into one AppIcon. Each /<size>.png becomes a sized image,
 * /scalable.svg becomes the drawing, and files with any other name are skipped. default_icon then
 * takes the 32 x 32 image from that result and decodes it.
 */
#include "app_icon.hpp"

#include "appshell/assets.hpp"
#include "appshell/png_image.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <span>
#include <string_view>

namespace sablo {

// Generated from config/icons when the program is built.
[[nodiscard]] std::span<const appshell::EmbeddedFile> embedded_icon_files();

namespace {

// "/<size>.png" gives the size; any other name gives none.
std::optional<int> size_of(std::string_view path) {
  // The two checks leave at least five characters, so the substr below keeps only the text between
  // the slash and ".png": "/48.png" gives "48".
  if (!path.starts_with('/') || !path.ends_with(".png")) return std::nullopt;
  const auto digits = path.substr(1, path.size() - 5);
  int size = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
  // All of the text must parse as a positive int, so "/48x.png" and "/0.png" both give none.
  if (error != std::errc() || end != digits.data() + digits.size() || size <= 0) return std::nullopt;
  return size;
}

}  // namespace

std::expected<appshell::AppIcon, std::string> app_icon(const std::string& name) {
  const appshell::AssetTable table(embedded_icon_files());
  appshell::AppIcon icon{name, {}, {}};
  for (const auto& file : embedded_icon_files()) {
    auto bytes = table.lookup(file.path);
    // One unreadable file fails the whole icon instead of leaving that size out.
    if (!bytes) return std::unexpected("the built-in icon file " + std::string(file.path) + " cannot be read");
    if (file.path == "/scalable.svg") {
      icon.svg.assign(bytes->begin(), bytes->end());
    } else if (const auto size = size_of(file.path)) {
      icon.images.push_back({*size, std::move(*bytes)});
    }
  }
  // Sorted smallest first; two files of the same size both stay.
  std::ranges::sort(icon.images, {}, &appshell::IconImage::size);
  return icon;
}

std::expected<appshell::RgbaImage, std::string> default_icon(const appshell::AppIcon& icon) {
  // Only the first image of size 32 counts.
  const auto found = std::ranges::find(icon.images, 32, &appshell::IconImage::size);
  if (found == icon.images.end()) return std::unexpected("the built-in icon has no 32 x 32 image");
  auto image = appshell::decode_png(found->png);
  if (!image) return std::unexpected("the built-in 32 x 32 icon: " + image.error());
  return image;
}

}  // namespace sablo
