/*
 * Tests the window, tray and second-launch handlers against a RecordingApp, which logs window
 * actions, emits and exit requests. A close request is always refused and hides main; with no tray
 * host registered on the session bus, the app also exits with code 0. Only a plain left click that
 * is released shows and focuses main, and the tray menu quits on "quit" and only reports other
 * ids. A second launch passes a single sign-in link to the deep-link plugin before showing main,
 * and prints the arguments with the link redacted after its scheme.
 */
#include "desktop/window_handlers.hpp"

#include "appshell/plugins/deep_link.hpp"
#include "appshell/tray.hpp"
#include "recording_app.hpp"
#include "status_notifier_watcher.hpp"
#include "test_bus.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using appshell::TrayIconEvent;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Registers the app's scheme, so the deep-link plugin recognises sign-in links.
appshell::Config moravel_config() {
  appshell::Config config;
  config.identity = {"Sablo", "0.4.2", "app.moravel.companion"};
  config.plugins["deep-link"]["desktop"]["schemes"] = {"moravel"};
  return config;
}

struct Handlers : ::testing::Test {
  sablo::testing::RecordingApp app{moravel_config()};
  void SetUp() override {
    ASSERT_TRUE(app.add_plugin(appshell::make_deep_link_plugin()));
    app.log.clear();
  }
};

TEST_F(Handlers, ACloseRequestHidesTheWindowAndIsRefusedOtherEventsAreLeftAlone) {
  // The tray icon needs a bus. A second connection on it serves the watcher, so the tray host
  // counts as registered before the close event arrives.
  sablo::testing::start_private_session_bus();
  auto& main = app.add_window("main");
  ASSERT_TRUE(appshell::create_tray_icon(app, {{1, 1, {0, 0, 0, 0}}, {}, {}, {}}));
  auto bus = sablo::testing::other_connection();
  sablo::testing::serve_status_notifier_watcher(bus.get(), [](const std::string&) {});
  // Registration happens over the bus, so the loop spins until the app sees the host.
  ASSERT_TRUE(sablo::testing::spin_until([&] { return appshell::tray_host_registered(app); }));

  appshell::WindowEvent close{appshell::WindowEvent::Kind::CloseRequested};
  sablo::hide_on_close(app, main, close);
  EXPECT_TRUE(close.close_prevented);
  EXPECT_THAT(app.log, ElementsAre("main.hide"));

  app.log.clear();
  // Other event kinds leave the close flag false and cause no action.
  for (auto kind : {appshell::WindowEvent::Kind::Focused, appshell::WindowEvent::Kind::Moved,
                    appshell::WindowEvent::Kind::Resized, appshell::WindowEvent::Kind::Destroyed}) {
    appshell::WindowEvent event{kind};
    sablo::hide_on_close(app, main, event);
    EXPECT_FALSE(event.close_prevented);
  }
  EXPECT_THAT(app.log, IsEmpty());
}

// Nothing could show the window again or quit: the close ends the program as the tray's "Quit" does.
TEST_F(Handlers, ACloseRequestWhileNoTrayHostIsRegisteredHidesTheWindowAndQuits) {
  auto& main = app.add_window("main");
  appshell::WindowEvent close{appshell::WindowEvent::Kind::CloseRequested};
  ::testing::internal::CaptureStdout();
  sablo::hide_on_close(app, main, close);
  EXPECT_THAT(::testing::internal::GetCapturedStdout(), HasSubstr("no tray host"));
  EXPECT_TRUE(close.close_prevented);
  // The hide comes first, then an exit with code 0.
  EXPECT_THAT(app.log, ElementsAre("main.hide", "exit 0"));
}

TEST_F(Handlers, OnlyAReleasedLeftClickOnTheTrayIconShowsAndFocusesMain) {
  app.add_window("main");
  using K = TrayIconEvent::Kind;
  using B = TrayIconEvent::Button;
  using S = TrayIconEvent::ButtonState;
  // Presses that are not released, other buttons, double clicks and pointer enter, move and leave
  // are all ignored.
  for (TrayIconEvent ignored : {TrayIconEvent{K::Click, B::Left, S::Down}, TrayIconEvent{K::Click, B::Right, S::Up},
                                TrayIconEvent{K::Click, B::Middle, S::Up},
                                TrayIconEvent{K::DoubleClick, B::Left, S::Up}, TrayIconEvent{K::Enter, B::Left, S::Up},
                                TrayIconEvent{K::Move, B::Left, S::Up}, TrayIconEvent{K::Leave, B::Left, S::Up}})
    sablo::handle_tray_click(app, ignored);
  EXPECT_THAT(app.log, IsEmpty());

  // Show comes before focus.
  sablo::handle_tray_click(app, {K::Click, B::Left, S::Up});
  EXPECT_THAT(app.log, ElementsAre("main.show", "main.set_focus"));
}

// Without a main window, even a qualifying click is ignored.
TEST_F(Handlers, TrayClickWithoutMainDoesNothing) {
  sablo::handle_tray_click(app,
                           {TrayIconEvent::Kind::Click, TrayIconEvent::Button::Left, TrayIconEvent::ButtonState::Up});
  EXPECT_THAT(app.log, IsEmpty());
}

TEST_F(Handlers, QuitPrintsItsLineAndRequestsExitZeroAnotherItemIsOnlyReported) {
  ::testing::internal::CaptureStdout();
  sablo::handle_tray_menu(app, {"quit"});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "quit menu item was clicked\n");
  EXPECT_THAT(app.log, ElementsAre("exit 0"));

  app.log.clear();
  ::testing::internal::CaptureStdout();
  sablo::handle_tray_menu(app, {"say \"hi\""});
  // The menu id is printed in quotes with its inner quotes escaped.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "menu item \"say \\\"hi\\\"\" not handled\n");
  EXPECT_THAT(app.log, IsEmpty());
}

TEST_F(Handlers, ASecondLaunchWithASignInLinkEmitsItBeforeShowingMainAndNeverPrintsTheCode) {
  app.add_window("main");
  ::testing::internal::CaptureStdout();
  // A single argument with the app's scheme and a signin path is emitted as a one-element array
  // before main is shown.
  sablo::on_second_instance(app, {"/opt/sablo", "moravel://signin/SECRET42"}, "/home/u");
  std::string line = ::testing::internal::GetCapturedStdout();

  EXPECT_THAT(app.log,
              ElementsAre("emit deep-link://new-url [\"moravel://signin/SECRET42\"]", "main.show", "main.set_focus"));
  // Only the scheme survives in the printed arguments; the rest becomes <redacted>, so the code
  // never reaches stdout.
  EXPECT_EQ(line,
            "a new app instance was opened with [\"/opt/sablo\", \"moravel:<redacted>\"] and the deep link "
            "event was already triggered\n");
  // The plugin's current URL list holds the link as well.
  EXPECT_EQ(app.invoke("deep-link", "get_current")["value"], nlohmann::json::array({"moravel://signin/SECRET42"}));
}

TEST_F(Handlers, ASecondLaunchWithAnythingElseEmitsNothingAndStillShowsMain) {
  app.add_window("main");
  // Rejected: no argument, two links, a web URL with the same path, and a link whose host contains
  // a space.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"/opt/sablo"},
                                               {"/opt/sablo", "moravel://signin/A1", "moravel://signin/B2"},
                                               {"/opt/sablo", "https://moravel.example/signin/A1"},
                                               {"/opt/sablo", "moravel://bad host/A1"}}) {
    app.log.clear();
    ::testing::internal::CaptureStdout();
    sablo::on_second_instance(app, args, "/");
    std::string line = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(app.log, ElementsAre("main.show", "main.set_focus")) << args.size();
    EXPECT_THAT(line, Not(HasSubstr("moravel://")));
  }
  // None of these set the plugin's current link.
  EXPECT_EQ(app.invoke("deep-link", "get_current")["value"], nullptr);
}

// The link is emitted even without main; only show and focus are skipped.
TEST_F(Handlers, ASecondLaunchWithoutMainStillHandsTheLinkOver) {
  ::testing::internal::CaptureStdout();
  sablo::on_second_instance(app, {"/opt/sablo", "moravel://signin/X"}, "/");
  ::testing::internal::GetCapturedStdout();
  EXPECT_THAT(app.log, ElementsAre("emit deep-link://new-url [\"moravel://signin/X\"]"));
}

}  // namespace
