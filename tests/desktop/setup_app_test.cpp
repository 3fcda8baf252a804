/*
 * Runs `sablo::setup_app` on a RecordingApp whose log records added plugins and window effect
 * calls, with per-test user folders and a private session bus. The tests pin the start-up order:
 * window-state and autostart plugins, then the optional extra plugin, then registration of the
 * app's deep-link scheme, then mica on main with a dark acrylic fallback. Plugins the app refuses
 * are skipped without output. A missing main window, a failed scheme registration or a failed
 * acrylic makes setup_app return an error.
 */
#include "desktop/setup_app.hpp"

#include "appshell/atomic_file.hpp"
#include "appshell/plugins/deep_link.hpp"
#include "recording_app.hpp"
#include "test_bus.hpp"
#include "user_folders.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Identity, one deep-link scheme for the desktop, and a solid 32x32 icon with four bytes per
// pixel.
appshell::Config sablo_config() {
  appshell::Config config;
  config.identity = {"Sablo", "0.4.2", "app.moravel.companion"};
  config.plugins["deep-link"]["desktop"]["schemes"] = {"moravel"};
  config.default_icon = {32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 0xff)};
  return config;
}

// The extra plugin passed to setup_app; its name appears in the log after the built-in plugins.
appshell::Plugin updater() { return appshell::Plugin{.name = "updater"}; }

struct SetupApp : ::testing::Test {
  sablo::testing::UserFolders folders{"setup"};
  sablo::testing::RecordingApp app{sablo_config()};
  void SetUp() override {
    sablo::testing::start_private_session_bus();
    // The deep-link plugin is added before each test and the log is then cleared, so only
    // setup_app's own actions are compared.
    ASSERT_TRUE(app.add_plugin(appshell::make_deep_link_plugin()));
    app.log.clear();
  }
};

TEST_F(SetupApp, AddsThePluginsInOrderRegistersTheSchemeAndFallsBackToDarkAcrylic) {
  app.add_window("main");
  ASSERT_TRUE(sablo::setup_app(app, updater));
  EXPECT_THAT(app.log, ElementsAre("plugin window-state", "plugin autostart", "plugin updater", "main.apply_mica dark",
                                   "main.apply_acrylic 18,18,18,125 else 32,32,32,255"));
  EXPECT_TRUE(std::filesystem::exists(folders.data / "applications" / "app.moravel.companion.desktop"));
  EXPECT_THAT(appshell::read_file(folders.config / "mimeapps.list").value_or(""),
              ::testing::HasSubstr("x-scheme-handler/moravel=app.moravel.companion.desktop;"));
}

TEST_F(SetupApp, MicaThatWorksIsKept) {
  // Resetting mica_error lets mica succeed, so no acrylic call follows.
  app.add_window("main").mica_error.reset();
  ASSERT_TRUE(sablo::setup_app(app));
  EXPECT_THAT(app.log, ElementsAre("plugin window-state", "plugin autostart", "main.apply_mica dark"));
}

TEST_F(SetupApp, PluginsThatCannotBeAddedAreSkippedSilently) {
  app.add_window("main");
  app.refuse_plugins = true;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(sablo::setup_app(app, updater));
  EXPECT_THAT(::testing::internal::GetCapturedStdout(), IsEmpty());
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), IsEmpty());
}

TEST_F(SetupApp, NeitherBackdropStopsStartUpWithTheAcrylicError) {
  app.add_window("main").acrylic_error = "no window";
  auto result = sablo::setup_app(app);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to apply both mica and acrylic effects: no window");
}

TEST_F(SetupApp, WithoutMainNothingIsRegistered) {
  EXPECT_FALSE(sablo::setup_app(app));
  EXPECT_FALSE(std::filesystem::exists(folders.data / "applications"));
}

TEST_F(SetupApp, ARefusedSchemeRegistrationIsTheError) {
  app.add_window("main");
  // A file where the applications folder would go makes scheme registration fail. The expected
  // error is whatever a direct registration returns, and no effect is attempted after it.
  ASSERT_TRUE(appshell::write_file_atomically(folders.data / "applications", "a file, not a folder"));
  auto result = sablo::setup_app(app);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), appshell::register_deep_link_schemes(app).error());
  EXPECT_THAT(app.log, ::testing::Not(::testing::Contains(::testing::HasSubstr("apply_"))));
}

}  // namespace
