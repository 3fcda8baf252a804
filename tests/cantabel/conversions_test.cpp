// Base64, UTF-8 repair, image signatures, MPRIS names and metadata.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "media/mpris/handles.hpp"
#include "media/mpris/metadata.hpp"
#include "src/library.hpp"
#include "src/text.hpp"

namespace cantabel::testing {
namespace {

using namespace std::string_view_literals;

// The bytes left over after groups of three decide the padding: one byte, as in "f", gives two
// characters and "==", two bytes give three characters and one "=", and six bytes need none.
TEST(Base64, PadsTheLastGroup) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd\xfc", "//79/A=="},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(Base64Encode(Bytes(input)), expected) << input;
}

// The cut-off sequence at the end becomes two replacements here, one per byte, while
// base::utf8_lossy gives a single one for the same bytes.
TEST(ToValidUtf8, ReplacesEveryBadSequenceAndKeepsGoodOnes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xF0\x9F\x8E\xB5"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong solidus
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(ToValidUtf8(input), expected);
}

// Only the leading bytes decide. The RIFF container counts only with the WebP form tag, and a
// shortened PNG signature or an empty input is refused.
TEST(IsImage, KnowsTheFiveSignatures) {
  const std::pair<std::string_view, bool> cases[] = {
      {"\x89PNG\r\n\x1a\n....", true},
      {"\xFF\xD8\xFF\xE0", true},
      {"GIF89a..", true},
      {"GIF87a..", true},
      {"RIFF\x10\0\0\0WEBPVP8 "sv, true},
      {"RIFF\x10\0\0\0WAVEfmt "sv, false},
      {"<html>", false},
      {"\x89PN", false},
      {"", false},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(IsImage(Bytes(input)), expected) << input;
}

// A 2x1 bitmap: file header, a DIB header of the given size, one padded row of pixels.
std::vector<std::byte> Bitmap(std::uint32_t dib_size) {
  // For dib_size 40 the buffer is 14 + 40 + 8 = 62 zero bytes, so every field not written below,
  // the reserved words included, stays zero.
  std::vector<std::byte> bytes(14 + dib_size + 8, std::byte{0});
  // Writes value little-endian into the four bytes starting at at, lowest byte first.
  const auto put = [&](std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = std::byte(value >> (8 * i));
  };
  bytes[0] = std::byte{'B'};
  bytes[1] = std::byte{'M'};
  // The file size field must equal the buffer length; the refused case "longer" breaks this by
  // appending one byte.
  put(2, static_cast<std::uint32_t>(bytes.size()));
  // The pixel data offset points just past both headers, which is 54 for a 40-byte DIB header.
  put(10, 14 + dib_size);
  put(14, dib_size);
  return bytes;
}

// All six listed DIB header sizes are accepted. Each refused buffer is text, too short, or differs
// from the 40-byte bitmap in one field.
TEST(IsImage, TakesABitmapOnlyWithAHeaderThatDescribesIt) {
  for (std::uint32_t dib_size : {12u, 40u, 52u, 56u, 108u, 124u}) EXPECT_TRUE(IsImage(Bitmap(dib_size))) << dib_size;

  // Copies a valid 40-byte bitmap and overwrites a single byte, so each refusal tests one field.
  const auto changed = [](std::size_t at, std::uint8_t value) {
    auto bytes = Bitmap(40);
    bytes[at] = std::byte{value};
    return bytes;
  };
  auto longer = Bitmap(40);
  longer.push_back(std::byte{0});
  const std::pair<const char*, std::vector<std::byte>> refused[] = {
      {"a text file", Bytes("BM is how this note starts, and it is long enough for a header\n")},
      {"the file size field is another size", longer},
      {"a reserved word is set", changed(6, 1)},
      {"the other reserved word is set", changed(9, 1)},
      {"the data starts past the end", changed(10, 200)},
      {"an unknown DIB header size", changed(14, 64)},
      {"too short for a header", Bytes("BM\x12\0\0\0\0\0\0\0"sv)},
  };
  for (const auto& [what, bytes] : refused) EXPECT_FALSE(IsImage(bytes)) << what;
}

// The prefix is always dropped. The last dot-separated part goes as well only when it is
// "instance" followed by digits or by underscore-led digit groups; otherwise the name stays whole.
TEST(AppIdFromBusName, DropsThePrefixAndAnInstanceNumber) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"org.mpris.MediaPlayer2.spotify", "spotify"},
      {"org.mpris.MediaPlayer2.vlc.instance12345", "vlc"},
      {"org.mpris.MediaPlayer2.firefox.instance_1_379", "firefox"},
      {"org.mpris.MediaPlayer2.chromium.instance", "chromium.instance"},
      {"org.mpris.MediaPlayer2.player.instance12x", "player.instance12x"},
      {"org.mpris.MediaPlayer2.player.instance_1.tab", "player.instance_1.tab"},
      {"org.mpris.MediaPlayer2.player.instance-1", "player.instance-1"},
      {"org.mpris.MediaPlayer2.player_instance12", "player_instance12"},
      {"org.mpris.MediaPlayer2.instance7", "instance7"},
      {"org.mpris.MediaPlayer2.player2.x_12", "player2.x_12"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(mpris::AppIdFromBusName(input), expected) << input;
}

// Parses GVariant text into a dictionary of string keys to variants; parse errors are not
// reported, so the texts must be well formed.
mpris::VariantPtr Parse(const char* text) {
  return mpris::VariantPtr(
      g_variant_ref_sink(g_variant_parse(G_VARIANT_TYPE_VARDICT, text, nullptr, nullptr, nullptr)));
}

TEST(ParseMetadata, ReadsTitleArtistsLengthAndArt) {
  const auto full = Parse(
      "{'xesam:title': <'Song'>, 'xesam:artist': <['A', 'B']>, 'mpris:length': <int64 215500000>,"
      " 'mpris:artUrl': <'file:///tmp/a.png'>}");
  const mpris::Metadata metadata = mpris::ParseMetadata(full.get());
  EXPECT_EQ(metadata.title, "Song");
  // A list of artists is joined with a comma and a space.
  EXPECT_EQ(metadata.artist, "A, B");
  // The length is in microseconds, so 215500000 is 215.5 seconds.
  EXPECT_EQ(metadata.length_us, 215500000);
  EXPECT_EQ(metadata.art_url, "file:///tmp/a.png");

  // Players differ: a plain string artist, an unsigned length, a title of the wrong type.
  const auto odd = Parse("{'xesam:title': <42>, 'xesam:artist': <'Solo'>, 'mpris:length': <uint64 7>}");
  const mpris::Metadata other = mpris::ParseMetadata(odd.get());
  // A title that is not a string is read as empty rather than converted.
  EXPECT_EQ(other.title, "");
  EXPECT_EQ(other.artist, "Solo");
  // An unsigned length is accepted as well as a signed one.
  EXPECT_EQ(other.length_us, 7);
  EXPECT_EQ(other.art_url, "");
}

}  // namespace
}  // namespace cantabel::testing
