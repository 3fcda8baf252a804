/*
 * Tests the save dialog's name helpers. `safe_file_name` turns any suggested name into one file
 * name that is not hidden. `suggestion_for` splits a default path into a folder and a name.
 * `with_filter_extension` makes sure a chosen path ends in one of the selected filter's
 * extensions.
 */
#include "save_names.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;
using appshell::dialog::safe_file_name;
using appshell::dialog::suggestion_for;
using appshell::dialog::with_filter_extension;

TEST(SaveNames, SuggestedNamesBecomeOneSafeFileName) {
  // The cut to 200 bytes keeps whole characters, so é is dropped and ".mp4" is still added after
  // the 199 a's.
  const std::string long_title = std::string(199, 'a') + "\xC3\xA9" + "rest";  // é straddles byte 200
  // Separators, NUL, tab, DEL and C1 controls become underscores, while colons, non-breaking space
  // and other Unicode stay. A result never starts with a dot. An extension of 40 characters is not
  // kept, so that name is simply cut to 200 bytes.
  const std::pair<std::string, std::string> cases[] = {
      {"AC/DC live: night 1.mp4", "AC_DC live: night 1.mp4"},
      {"a/b", "a_b"},
      {"..", "_"},
      {".x", "_.x"},
      {".mp4", "_.mp4"},
      {"....", "_"},
      {"...hidden.mp4", "hidden.mp4"},
      {"../../.bashrc", "_.._.bashrc"},
      {"line\nbreak.mp4", "line_break.mp4"},
      {"nul\0byte.mp4"s, "nul_byte.mp4"},
      {"next\xC2\x85line \xC2\x9F\xC2\xA0.mp4", "next_line _\xC2\xA0.mp4"},
      {"a\\b\tc\x7f.mp4", "a_b_c_.mp4"},
      {"Ünïcode 🎵.mp4", "Ünïcode 🎵.mp4"},
      {"", "_"},
      {long_title + ".mp4", std::string(199, 'a') + ".mp4"},
      {std::string(300, 'b') + "." + std::string(40, 'c'), std::string(200, 'b')},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(safe_file_name(name), expected) << name;
}

// A relative path is flattened into one name, with its slashes made safe. An empty path gives an
// empty name, not "_".
TEST(SaveNames, OnlyAnAbsoluteDefaultPathChoosesTheFolder) {
  const auto absolute = suggestion_for("/home/x/a.mp4");
  EXPECT_EQ(absolute.folder, "/home/x");
  EXPECT_EQ(absolute.name, "a.mp4");
  const auto relative = suggestion_for("Videos/../a.mp4");
  EXPECT_EQ(relative.folder, std::nullopt);
  EXPECT_EQ(relative.name, "Videos_.._a.mp4");
  EXPECT_EQ(suggestion_for("").name, "");
}

// Any of the filter's extensions counts, compared without regard to case. Otherwise the first one
// is appended, even after another extension like ".mkv". A dot in a folder name is not an
// extension.
TEST(SaveNames, ANameWithoutOneOfTheFiltersExtensionsGetsItsFirst) {
  const std::vector<std::string> mp4 = {"mp4", "m4v"};
  const std::pair<std::string, std::string> cases[] = {
      {"/home/u/Videos/stream", "/home/u/Videos/stream.mp4"},
      {"/home/u/Videos/Stream v1.5", "/home/u/Videos/Stream v1.5.mp4"},
      {"/home/u/Videos/stream.mkv", "/home/u/Videos/stream.mkv.mp4"},
      {"/home/u/Videos/stream.M4V", "/home/u/Videos/stream.M4V"},
      {"/home/u/Videos/stream.mp4", "/home/u/Videos/stream.mp4"},
      {"/home/u/my.videos/stream", "/home/u/my.videos/stream.mp4"},
  };
  for (const auto& [chosen, expected] : cases) EXPECT_EQ(with_filter_extension(chosen, &mp4), expected) << chosen;
  // With no filter, the chosen path is returned unchanged.
  EXPECT_EQ(with_filter_extension("/home/u/Videos/stream", nullptr), "/home/u/Videos/stream");
}

}  // namespace
