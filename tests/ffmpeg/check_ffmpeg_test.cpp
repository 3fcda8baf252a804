/*
 * Pins where the converter is expected and how check_ffmpeg reports it. The path is
 * resources/exec/ffmpeg under the data folder. An unresolved data folder passes its error through
 * get_ffmpeg_path, but check_ffmpeg then reports the converter as unavailable. Any existing entry
 * at the path counts as available with version "latest", even a folder or a file that is not a
 * program. A dangling symlink does not count, and checking never creates folders.
 */
#include "ffmpeg/ffmpeg.hpp"
#include "scratch_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using sablo::ffmpeg::AppDataDir;

TEST(FfmpegPath, ConverterLivesUnderTheApplicationDataFolder) {
  EXPECT_EQ(sablo::ffmpeg::get_ffmpeg_path(AppDataDir(fs::path("/data/app.moravel.companion"))),
            fs::path("/data/app.moravel.companion/resources/exec/ffmpeg"));
  auto unresolved = sablo::ffmpeg::get_ffmpeg_path(AppDataDir(std::unexpected("unknown path")));
  ASSERT_FALSE(unresolved);
  EXPECT_EQ(unresolved.error(), "unknown path");
}

TEST(CheckFfmpeg, AnythingAtThePathCountsAndNothingIsCreated) {
  sablo::test::ScratchDir data;
  const fs::path exec = data.path() / "resources/exec";
  const std::string missing = R"({"is_available":false,"version":null})";
  const std::string present = R"({"is_available":true,"version":"latest"})";
  auto status_text = [&] { return sablo::ffmpeg::to_json(sablo::ffmpeg::check_ffmpeg(data.path())).dump(); };

  EXPECT_EQ(status_text(), missing);
  EXPECT_FALSE(fs::exists(data.path() / "resources")) << "checking must not create folders";

  fs::create_directories(exec);
  fs::create_symlink(exec / "nowhere", exec / "ffmpeg");
  EXPECT_EQ(status_text(), missing) << "a dangling link is followed and finds nothing";
  fs::remove(exec / "ffmpeg");

  fs::create_directory(exec / "ffmpeg");
  EXPECT_EQ(status_text(), present) << "a folder counts";
  fs::remove(exec / "ffmpeg");

  std::ofstream(exec / "ffmpeg") << "not even a program";
  EXPECT_EQ(status_text(), present);

  // An unresolved data folder gives the "missing" status rather than an error.
  EXPECT_EQ(sablo::ffmpeg::to_json(sablo::ffmpeg::check_ffmpeg(AppDataDir(std::unexpected("unknown path")))).dump(),
            missing);
}

}  // namespace
