/*
 * Tests the autostart plugin through RecordingApp. Enabling writes a desktop entry into the user's
 * config autostart folder, named after the identity's third part. `is_enabled` follows whether
 * that entry exists, and disabling removes it. Every step is checked through the plugin's replies
 * and the file on disk.
 */
#include "appshell/plugins/autostart.hpp"

#include "appshell/atomic_file.hpp"
#include "appshell/paths.hpp"
#include "recording_app.hpp"
#include "user_folders.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Autostart, EnableWritesAnEntryThatStartsTheProgramWithoutArgumentsAndDisableRemovesIt) {
  sablo::testing::UserFolders folders("autostart");
  appshell::Config config;
  // The first part becomes the entry's Name and the third part its file name; the icon name goes
  // to Icon.
  config.identity = {"Sablo", "0.4.2", "app.moravel.companion"};
  config.icon.name = "app.moravel.companion";
  sablo::testing::RecordingApp app(config);
  ASSERT_TRUE(app.add_plugin(appshell::make_autostart_plugin()));
  auto entry = folders.config / "autostart" / "app.moravel.companion.desktop";

  EXPECT_EQ(app.invoke("autostart", "is_enabled")["value"], false);
  EXPECT_EQ(app.invoke("autostart", "enable")["ok"], true);
  EXPECT_EQ(app.invoke("autostart", "is_enabled")["value"], true);
  std::string exe = appshell::executable_path().value().string();
  // Exec holds only the quoted executable path, so autostart runs the program with no arguments.
  EXPECT_EQ(appshell::read_file(entry).value_or(""),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Sablo\nExec=\"" + exe +
                "\"\nIcon=app.moravel.companion\nTerminal=false\n");
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(entry.parent_path()), {}), 1);

  EXPECT_EQ(app.invoke("autostart", "disable")["ok"], true);
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(app.invoke("autostart", "is_enabled")["value"], false);
  // Disabling when no entry exists still answers ok.
  EXPECT_EQ(app.invoke("autostart", "disable")["ok"], true);
}

}  // namespace
