#include "save_names.hpp"

#include <gtest/gtest.h>

namespace {

using appshell::dialog::safe_file_name;
using appshell::dialog::with_filter_extension;

TEST(SaveNames, SuggestedNamesBecomeOneSafeFileName) {
  EXPECT_EQ(safe_file_name("AC/DC live: night 1.mp4"), "AC_DC live: night 1.mp4");
  EXPECT_EQ(safe_file_name("../../.bashrc"), ".._.._.bashrc");
  EXPECT_EQ(safe_file_name("a\\b\tc\nd\x7f.mp4"), "a_b_c_d_.mp4");
  EXPECT_EQ(safe_file_name("Ünïcode 🎵.mp4"), "Ünïcode 🎵.mp4");
  EXPECT_EQ(safe_file_name(""), "_");
  EXPECT_EQ(safe_file_name(".."), "_");
}

TEST(SaveNames, TheActiveFiltersExtensionIsAddedToABareName) {
  const std::vector<std::string> mp4 = {"mp4", "m4v"};
  EXPECT_EQ(with_filter_extension("/home/u/Videos/stream", &mp4), "/home/u/Videos/stream.mp4");
  EXPECT_EQ(with_filter_extension("/home/u/Videos/stream.mkv", &mp4), "/home/u/Videos/stream.mkv");
  EXPECT_EQ(with_filter_extension("/home/u/my.videos/stream", &mp4), "/home/u/my.videos/stream.mp4");
  EXPECT_EQ(with_filter_extension("/home/u/Videos/stream", nullptr), "/home/u/Videos/stream");
}

}  // namespace
