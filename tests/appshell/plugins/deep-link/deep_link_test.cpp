/*
 * Tests the deep-link plugin on the desktop. `deep_link_of` decides whether a program's arguments
 * hand over one link of a configured scheme. `register_deep_link_schemes` writes the application
 * entry, icons and the default handler into the user's folders. GIO itself then reads them back,
 * looks up the handler and launches it, so the checks go through the same route the desktop uses.
 */
#include "appshell/plugins/deep_link.hpp"

#include "appshell/atomic_file.hpp"
#include "base/handles.hpp"
#include "recording_program.hpp"
#include "user_folders.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <optional>

namespace {

// A link of nullopt means the arguments are not a hand-over.
struct HandOverCase {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> link;
};

void PrintTo(const HandOverCase& c, std::ostream* out) { *out << c.name; }

class HandOverRule : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(HandOverRule, OnlyTheProgramAndOneUrlOfAConfiguredScheme) {
  EXPECT_EQ(appshell::deep_link_of(GetParam().args, {"moravel", "other"}), GetParam().link);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandOverRule,
    ::testing::Values(HandOverCase{"SignIn", {"/opt/sablo", "moravel://signin/Ab12"}, "moravel://signin/Ab12"},
                      HandOverCase{"SecondScheme", {"/opt/sablo", "other://x"}, "other://x/"},
                      HandOverCase{
                          "NormalisedScheme", {"/opt/sablo", "MORAVEL://signin/Ab12"}, "moravel://signin/Ab12"},
                      HandOverCase{"NoArgument", {"/opt/sablo"}, std::nullopt},
                      HandOverCase{"NothingAtAll", {}, std::nullopt},
                      HandOverCase{"TwoUrls", {"/opt/sablo", "moravel://signin/a", "moravel://signin/b"}, std::nullopt},
                      HandOverCase{"UrlNotSecond", {"/opt/sablo", "--flag", "moravel://signin/a"}, std::nullopt},
                      HandOverCase{"AnotherScheme", {"/opt/sablo", "https://moravel.example/signin/a"}, std::nullopt},
                      HandOverCase{"SchemeAsPrefix", {"/opt/sablo", "moravelx://signin/a"}, std::nullopt},
                      HandOverCase{"MalformedHost", {"/opt/sablo", "moravel://sign in/a"}, std::nullopt},
                      HandOverCase{"NoHost", {"/opt/sablo", "moravel://"}, std::nullopt},
                      HandOverCase{"NotAUrl", {"/opt/sablo", "moravel"}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The schemes come from the plugin's "desktop" settings under "deep-link".
appshell::Config config_with_scheme() {
  appshell::Config config;
  config.identity = {"Sablo", "0.4.2", "app.moravel.companion"};
  config.plugins["deep-link"]["desktop"]["schemes"] = {"moravel"};
  return config;
}

TEST(DeepLinkRegistration, OpeningALinkStartsTheProgramWithTheLinkAsItsOneArgumentAndKeepsOtherDefaults) {
  sablo::testing::UserFolders folders("register");
  auto mimeapps = folders.config / "mimeapps.list";
  // An unrelated default and a stale handler for the scheme are placed first. Only the scheme's
  // line may be replaced, and the others must stay.
  ASSERT_TRUE(appshell::write_file_atomically(
      mimeapps, "[Default Applications]\ntext/html=browser.desktop\nx-scheme-handler/moravel=stale.desktop\n"));
  // The program path holds a space and a double quote, so the entry's Exec line must survive GIO's
  // parsing to deliver the path unchanged.
  sablo::testing::RecordingProgram program(folders.home / "my apps" / "sa\"blo", folders.home / "record");

  ASSERT_TRUE(appshell::register_deep_link_schemes(config_with_scheme(), program.path()));

  // The handler is written as the entry name followed by ";".
  EXPECT_EQ(
      appshell::read_file(mimeapps).value_or(""),
      "[Default Applications]\ntext/html=browser.desktop\nx-scheme-handler/moravel=app.moravel.companion.desktop;\n");
  // GIO finds the new handler only from the files just written.
  base::GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_uri_scheme("moravel"));
  ASSERT_TRUE(handler);
  EXPECT_STREQ(g_app_info_get_id(handler.get()), "app.moravel.companion.desktop");
  ASSERT_TRUE(g_app_info_launch_default_for_uri("moravel://signin/Ab12", nullptr, nullptr));
  // The program is started with its own path and the link as its one argument.
  EXPECT_EQ(program.wait_for_run(), (std::vector<std::string>{program.path().string(), "moravel://signin/Ab12"}));
}

TEST(DeepLinkRegistration, InstallsTheIconInTheUserIconThemeAndTheEntryNamesIt) {
  sablo::testing::UserFolders folders("icon");
  auto config = config_with_scheme();
  // Each PNG size maps to its bytes, and the SVG text goes to the scalable folder.
  config.icon = {"app.moravel.companion", {{16, {1, 2, 3}}, {256, {4, 5}}}, "<svg/>"};
  const auto theme = folders.data / "icons" / "hicolor";
  // A stale picture from an older version is replaced.
  ASSERT_TRUE(appshell::write_file_atomically(theme / "16x16" / "apps" / "app.moravel.companion.png", "old"));

  // GIO reads only entries whose program exists.
  ASSERT_TRUE(appshell::register_deep_link_schemes(config, "/bin/true"));

  // Each size lands in NxN/apps under the icon name. The 16x16 file holds the new bytes, not the
  // stale "old".
  EXPECT_EQ(appshell::read_file(theme / "16x16" / "apps" / "app.moravel.companion.png").value_or(""), "\1\2\3");
  EXPECT_EQ(appshell::read_file(theme / "256x256" / "apps" / "app.moravel.companion.png").value_or(""), "\4\5");
  EXPECT_EQ(appshell::read_file(theme / "scalable" / "apps" / "app.moravel.companion.svg").value_or(""), "<svg/>");
  auto entry = folders.data / "applications" / "app.moravel.companion.desktop";
  // The entry must be readable by GIO and name the icon by theme name rather than by path.
  base::GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(entry.c_str()));
  ASSERT_TRUE(info);
  base::GCharPtr icon(g_icon_to_string(g_app_info_get_icon(G_APP_INFO(info.get()))));
  EXPECT_STREQ(icon.get(), "app.moravel.companion");
}

TEST(DeepLinkRegistration, AFolderThatCannotBeWrittenIsTheError) {
  sablo::testing::UserFolders folders("refused");
  std::filesystem::create_directories(folders.data);
  // A file where the applications folder belongs makes writing the entry fail.
  ASSERT_TRUE(appshell::write_file_atomically(folders.data / "applications", "not a folder"));

  auto registered = appshell::register_deep_link_schemes(config_with_scheme(), "/opt/sablo");
  ASSERT_FALSE(registered);
  // The error names the folder that could not be written.
  EXPECT_NE(registered.error().find("applications"), std::string::npos) << registered.error();
}

}  // namespace
