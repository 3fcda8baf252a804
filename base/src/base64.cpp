/*
 * Base64 over GLib's incremental encoder, with no line breaks, and its decoder; base64_encode is
 * base64_append onto an empty string.
 */
#include "base/base64.hpp"

#include "base/handles.hpp"

namespace base {

std::string base64_encode(std::string_view bytes) {
  std::string text;
  base64_append(text, bytes);
  return text;
}

void base64_append(std::string& text, std::string_view bytes) {
  const std::size_t at = text.size();
  // The room GLib's step asks for, a few characters past the encoding's own length.
  text.resize(at + (bytes.size() / 3 + 1) * 4 + 4);
  gint state = 0, save = 0;
  char* out = text.data() + at;
  gsize written =
      g_base64_encode_step(reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), FALSE, out, &state, &save);
  written += g_base64_encode_close(FALSE, out + written, &state, &save);
  text.resize(at + written);
}

std::string base64_decode(std::string_view text) {
  // GLib's decoder reads a NUL-terminated string, so the view is copied first.
  const std::string terminated(text);
  gsize size = 0;
  Owned<guchar, g_free> bytes(g_base64_decode(terminated.c_str(), &size));
  return std::string(reinterpret_cast<const char*>(bytes.get()), size);
}

}  // namespace base
