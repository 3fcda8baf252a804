/*
 * Decodes a PNG held in memory into an 8-bit RGBA picture with tightly packed rows, using a
 * gdk-pixbuf loader. A failure comes back as text that names the stage: no decoder, bytes that are
 * not a PNG, or a loader that produced no picture.
 */
#include "appshell/png_image.hpp"

#include "base/handles.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace appshell {

namespace {

// Takes ownership of the error, which may be null, and frees it on return.
std::string message_of(GError* raw) {
  base::GErrorPtr error(raw);
  return error ? error->message : "unknown failure";
}

}  // namespace

std::expected<RgbaImage, std::string> decode_png(std::span<const std::uint8_t> png) {
  GError* raw = nullptr;
  base::GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", &raw));
  if (!loader) return std::unexpected("no PNG decoder: " + message_of(raw));
  // A loader is always closed, also after a failed write; the first error is the one told.
  const bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &raw);
  // After a failed write the error already holds its message, so the close gets no place to store
  // a second one.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &raw : nullptr);
  if (!written || !closed) return std::unexpected("not a PNG image: " + message_of(raw));
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!pixbuf) return std::unexpected("not a PNG image: no picture in it");
  // A picture without alpha gains an opaque channel, so every pixel has four bytes.
  base::GObjectPtr<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0));
  RgbaImage image{gdk_pixbuf_get_width(rgba.get()), gdk_pixbuf_get_height(rgba.get()), {}};
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
  image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height * 4);
  // Rows are copied one at a time because the rowstride may include padding past width*4. For
  // example, width 3 keeps 12 bytes of each row, whatever the stride is.
  for (int y = 0; y < image.height; ++y) {
    const guint8* row = pixels + static_cast<std::size_t>(y) * stride;
    image.pixels.insert(image.pixels.end(), row, row + image.width * 4);
  }
  return image;
}

}  // namespace appshell
