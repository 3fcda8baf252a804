/*
 * Tests `choose_painting`, which sets WEBKIT_SKIA_ENABLE_CPU_RENDERING to "1" when the given
 * device folder is missing or holds no render node such as renderD128. When a render node is
 * present it leaves the variable unset, and it never overrides a value already in the environment.
 * Each case builds its own fake device folder.
 */
#include "painting.hpp"
#include "scratch_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// A folder standing for /dev/dri, holding the given device names; all of them go with the test process.
std::filesystem::path devices(std::initializer_list<const char*> names) {
  // The static scratch folder and counter give each call a fresh numbered folder, so cases never
  // share device names.
  static const sablo::test::ScratchDir root;
  static int made = 0;
  auto dir = root.path() / ("dri-" + std::to_string(++made));
  std::filesystem::create_directories(dir);
  // Each device is a one-byte plain file; card0 alone still leads to CPU painting.
  for (const char* name : names) std::ofstream(dir / name).put('\0');
  return dir;
}

TEST(Painting, OnTheCpuOnlyWhereNoRenderNodeCanBeReached) {
  struct Case {
    std::filesystem::path dri;
    const char* painting;
  };
  for (const auto& c : {Case{devices({}), "1"}, Case{devices({"card0"}), "1"}, Case{"/no/such/folder", "1"},
                        Case{devices({"card0", "renderD128"}), nullptr}}) {
    SCOPED_TRACE(c.dri);
    // The variable is cleared before each case, since a value left by the previous case would be
    // kept.
    unsetenv(kCpuPainting);
    appshell::choose_painting(c.dri);
    const char* chosen = std::getenv(kCpuPainting);
    EXPECT_EQ(chosen ? std::string(chosen) : "(unset)", c.painting ? c.painting : "(unset)");
  }
}

TEST(Painting, AChoiceInTheEnvironmentStands) {
  setenv(kCpuPainting, "0", 1);
  appshell::choose_painting(devices({}));
  EXPECT_STREQ(std::getenv(kCpuPainting), "0");
  // Cleared so that later tests start without a choice in the environment.
  unsetenv(kCpuPainting);
}

}  // namespace
