/*
 * Turns MPRIS data into the library's terms: an application id from a player's bus name, and
 * title, artist, cover URL and length from a metadata dictionary. Missing or mistyped entries give
 * empty strings or 0 rather than errors.
 */
#include "media/mpris/metadata.hpp"

#include <algorithm>
#include <cctype>

#include "media/mpris/handles.hpp"

namespace cantabel::mpris {
namespace {

std::string StringEntry(GVariant* dictionary, const char* key) {
  // Looked up with any type; the type is checked below.
  const VariantPtr value(g_variant_lookup_value(dictionary, key, nullptr));
  if (!value) return {};
  if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) return g_variant_get_string(value.get(), nullptr);
  // String arrays are joined with ", " (MPRIS gives artists as an array); other types give an
  // empty string.
  if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING_ARRAY)) return {};
  std::string joined;
  gsize count = 0;
  const gchar** items = g_variant_get_strv(value.get(), &count);
  for (gsize i = 0; i < count; ++i) {
    if (i > 0) joined += ", ";
    joined += items[i];
  }
  // g_variant_get_strv hands back only the array; the strings belong to the variant, so only the
  // array is freed.
  g_free(items);
  return joined;
}

std::int64_t IntegerEntry(GVariant* dictionary, const char* key) {
  const VariantPtr value(g_variant_lookup_value(dictionary, key, nullptr));
  if (!value) return 0;
  if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_INT64)) return g_variant_get_int64(value.get());
  if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT64)) {
    // Unsigned 64-bit values above INT64_MAX are clamped to it.
    return static_cast<std::int64_t>(std::min<guint64>(g_variant_get_uint64(value.get()), INT64_MAX));
  }
  if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_INT32)) return g_variant_get_int32(value.get());
  if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32)) return g_variant_get_uint32(value.get());
  return 0;
}

}  // namespace

std::string AppIdFromBusName(std::string_view bus_name) {
  if (bus_name.starts_with(kBusNamePrefix)) bus_name.remove_prefix(kBusNamePrefix.size());
  constexpr std::string_view kInstance = ".instance";
  // The last ".instance" counts, and only after a non-empty name: a bare ".instance1" is kept as
  // it is.
  const auto at = bus_name.rfind(kInstance);
  if (at != std::string_view::npos && at > 0) {
    const std::string_view number = bus_name.substr(at + kInstance.size());
    const auto is_number_part = [](char c) { return (c >= '0' && c <= '9') || c == '_'; };
    // Example: "vlc.instance7_2" becomes "vlc"; "vlc.instance" and "vlc.instanceX" stay unchanged.
    if (!number.empty() && std::all_of(number.begin(), number.end(), is_number_part)) {
      bus_name = bus_name.substr(0, at);
    }
  }
  return std::string(bus_name);
}

Metadata ParseMetadata(GVariant* dictionary) {
  Metadata metadata;
  // Anything but an a{sv} dictionary, null included, gives the empty defaults.
  if (!dictionary || !g_variant_is_of_type(dictionary, G_VARIANT_TYPE_VARDICT)) return metadata;
  metadata.title = StringEntry(dictionary, "xesam:title");
  metadata.artist = StringEntry(dictionary, "xesam:artist");
  metadata.art_url = StringEntry(dictionary, "mpris:artUrl");
  metadata.length_us = IntegerEntry(dictionary, "mpris:length");
  return metadata;
}

}  // namespace cantabel::mpris
