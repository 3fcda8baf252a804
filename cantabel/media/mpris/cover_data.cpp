/*
 * Decodes a data URI into cover bytes. The size is estimated from the encoded payload and checked
 * against the cap before any decoding, so an oversized cover reports a size but no bytes; a base64
 * payload is decoded, any other is percent-unescaped.
 */
#include <glib.h>

#include <algorithm>
#include <cstring>

#include "media/mpris/cover.hpp"
#include "media/mpris/handles.hpp"

namespace cantabel::mpris {

// data:[<media type>][;base64],<data>
std::optional<CoverBytes> LoadDataCover(const std::string& url, std::uint64_t cap) {
  const auto comma = url.find(',');
  if (comma == std::string::npos) return std::nullopt;
  // Assumes `url` begins with "data:", whose five characters are skipped.
  const std::string_view header(url.data() + 5, comma - 5);
  const std::string payload = url.substr(comma + 1);
  CoverBytes cover;
  if (header.ends_with(";base64")) {
    // Every 4 characters give at most 3 bytes: an oversized payload is refused before decoding.
    std::size_t padding = 0;
    while (padding < 2 && payload.size() > padding && payload[payload.size() - 1 - padding] == '=') ++padding;
    // Example: "QUI=" is 4 characters with one padding sign, so 4 / 4 * 3 - 1 = 2 bytes.
    cover.size = payload.size() / 4 * 3 - std::min(padding, payload.size() / 4 * 3);
    if (cover.size > cap) return cover;
    gsize length = 0;
    const BytesPtr decoded(g_base64_decode(payload.c_str(), &length));
    cover.bytes.resize(length);
    if (length > 0) std::memcpy(cover.bytes.data(), decoded.get(), length);
  } else {
    cover.size = payload.size();
    if (cover.size > cap) return cover;
    const CharPtr decoded(g_uri_unescape_string(payload.c_str(), nullptr));
    // A payload with invalid escapes is refused.
    if (!decoded) return std::nullopt;
    const std::size_t length = std::strlen(decoded.get());
    cover.bytes.resize(length);
    std::memcpy(cover.bytes.data(), decoded.get(), length);
  }
  // The estimate is replaced by the length actually decoded.
  cover.size = cover.bytes.size();
  return cover;
}

}  // namespace cantabel::mpris
