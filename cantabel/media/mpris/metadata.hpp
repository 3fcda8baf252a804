#pragma once
// What the library reads of an MPRIS player's names and metadata.

#include <gio/gio.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cantabel::mpris {

inline constexpr std::string_view kBusNamePrefix = "org.mpris.MediaPlayer2.";

// The bus name without the MPRIS prefix and without a trailing ".instance" followed by digits and
// underscores ("vlc.instance1234", "firefox.instance_1_379"): players that number their instances there
// would otherwise get a new id at every start.
[[nodiscard]] std::string AppIdFromBusName(std::string_view bus_name);

struct Metadata {
  std::string title;   // "" when absent
  std::string artist;  // the artists joined with ", "; "" when absent
  std::string art_url;
  std::int64_t length_us = 0;
};

// Reads an a{sv} Metadata value; entries of an unexpected type count as absent.
[[nodiscard]] Metadata ParseMetadata(GVariant* dictionary);

}  // namespace cantabel::mpris
