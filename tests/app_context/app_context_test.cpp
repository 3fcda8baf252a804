/*
 * Checks the application context that build_app_context assembles: the page's bridge names, the
 * single window, the deep-link and updater plugins and the format of the updater's signing key,
 * services, bundled web assets, icons and tray pixels, the content security policy and the CORS
 * allowlist. Test configurations parsed from JSON move services and the updater endpoint but leave
 * the key and permissions as built, and invalid ones are refused with a message. The last tests
 * drive create_app_context through environment variables, which the fixture clears after each
 * test.
 */
#include "app_context/app_context.hpp"
#include "base/base64.hpp"

#include "appshell/atomic_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using nlohmann::json;

// Built once per test process and shared by every test; value() throws if the build failed, so
// each test that uses it fails too.
const sablo::AppContext& built_in() {
  static const auto context = sablo::build_app_context();
  return context.value();
}

// The page reads the same names from config/app.json (app/lib/shell/bridge.ts).
TEST(AppContext, HandsTheShellThePageNames) {
  const auto& page = built_in().config.page;
  EXPECT_EQ(page.scheme, "sablo");
  EXPECT_EQ(page.message_handler, "sablo");
  EXPECT_EQ(page.bridge_global, "__SABLO__");
  EXPECT_EQ(page.deliver_global, "__SABLO_DELIVER__");
}

TEST(AppContext, CarriesTheIdentityAndTheOneWindow) {
  const auto& config = built_in().config;
  EXPECT_EQ(config.identity.product_name, "Moravel Sablo");
  EXPECT_EQ(config.identity.version, SABLO_VERSION);
  EXPECT_EQ(config.identity.identifier, "app.moravel.companion");
  ASSERT_EQ(config.windows.size(), 1U);
  const auto& main = config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, "Sablo");
  EXPECT_EQ(main.url, "/splash/loader");
  EXPECT_EQ(std::pair(main.width, main.height), std::pair(768, 750));
  EXPECT_EQ(std::pair(main.min_width, main.min_height), std::pair(std::optional(520), std::optional(500)));
  EXPECT_TRUE(main.resizable);
  EXPECT_FALSE(main.maximizable);
  EXPECT_FALSE(main.decorations);
  EXPECT_TRUE(main.transparent);
  EXPECT_TRUE(main.shadow);
  EXPECT_TRUE(main.visible);
  EXPECT_TRUE(main.focus);
  EXPECT_FALSE(main.center);
  EXPECT_FALSE(config.test) << "no test settings without the environment's";
}

TEST(AppContext, SetsTheDeepLinkSchemeAndTheUpdater) {
  const auto& plugins = built_in().config.plugins;
  EXPECT_EQ(plugins["deep-link"], json::parse(R"({"desktop": {"schemes": ["moravel"]}})"));
  EXPECT_EQ(plugins["updater"]["endpoints"], json::array({"https://releases." SABLO_MORAVEL_DOMAIN "/update.json"}));
  EXPECT_EQ(plugins["updater"]["release"], "sablo") << "the word release packages are signed with";
  // Exactly two plugins: adding any other one fails here.
  EXPECT_EQ(plugins.size(), 2U);

  // A minisign public key file: a comment naming the key id, then Ed25519's tag, the same id and the key.
  const auto pubkey = plugins["updater"]["pubkey"].get<std::string>();
  // 152 base64 characters decode to 114 bytes, a 57-byte comment line and a 57-byte key line.
  ASSERT_EQ(pubkey.size(), 152U);
  const auto file = base::base64_decode(pubkey);
  ASSERT_EQ(file.size(), 114U);
  const std::string comment = file.substr(0, 57), key_line = file.substr(57);
  // The fixed prefix is 40 characters, which leaves 16 hex digits of key id and the newline to
  // make up the 57 bytes.
  ASSERT_TRUE(comment.starts_with("untrusted comment: minisign public key: ")) << comment;
  ASSERT_TRUE(comment.ends_with("\n") && key_line.ends_with("\n"));
  // 56 base64 characters make 42 bytes: a 2-byte algorithm tag, the 8-byte key id, then the
  // 32-byte key.
  const auto key = base::base64_decode(key_line.substr(0, 56));
  ASSERT_EQ(key.size(), 42U);
  EXPECT_EQ(key.substr(0, 2), "Ed");
  std::string key_id_hex;
  for (int i = 9; i >= 2; --i) {  // the id is stored little-endian and written as one hex number
    static constexpr char digits[] = "0123456789ABCDEF";
    key_id_hex += digits[static_cast<unsigned char>(key[i]) >> 4];
    key_id_hex += digits[static_cast<unsigned char>(key[i]) & 0xF];
  }
  // The id written in the comment must equal the one inside the key, so the two lines describe the
  // same key.
  EXPECT_EQ(comment.substr(40, 16), key_id_hex);
}

TEST(AppContext, HoldsServicesTheWebUiAndTheIcon) {
  const auto& context = built_in();
  EXPECT_EQ(context.service("moravel_api"), "https://api." SABLO_MORAVEL_DOMAIN);
  // An unknown service yields an empty string, not an error.
  EXPECT_EQ(context.service("no_such_service"), "");
  for (const auto& [name, address] : context.config.services.items()) {
    EXPECT_TRUE(address.is_string()) << name;
  }
  ASSERT_NE(context.config.assets, nullptr);
  const auto entry = context.config.assets->lookup("/index.html");
  ASSERT_TRUE(entry);
  EXPECT_NE(std::string(entry->begin(), entry->end()).find("<html"), std::string::npos);

  // The icon is the drawing in config/icons, every size of it, named as the program in the icon theme.
  const auto& icon = context.config.icon;
  EXPECT_EQ(icon.name, "app.moravel.companion");
  std::vector<int> sizes;
  for (const auto& image : icon.images) {
    sizes.push_back(image.size);
    // Each image must equal its PNG in the icon directory byte for byte; with value_or(""), a
    // missing file fails the check unless the image is empty too.
    const auto file =
        appshell::read_file(std::filesystem::path(SABLO_ICON_DIR) / (std::to_string(image.size) + ".png"));
    EXPECT_EQ(std::string(image.png.begin(), image.png.end()), file.value_or("")) << image.size;
  }
  // Exactly these eight sizes, in ascending order.
  EXPECT_EQ(sizes, (std::vector<int>{16, 22, 24, 32, 48, 64, 128, 256}));
  // With a missing scalable.svg the expected text is "?", so an empty svg cannot pass by matching
  // an unread file.
  EXPECT_EQ(icon.svg, appshell::read_file(std::filesystem::path(SABLO_ICON_DIR) / "scalable.svg").value_or("?"));

  // The tray's picture is its 32 x 32 image: transparent corners, the dark tile, the white strokes and the
  // red chevron of the mark.
  const auto& tray = context.config.default_icon;
  ASSERT_EQ(std::pair(tray.width, tray.height), std::pair(32, 32));
  // 32 × 32 pixels of 4 bytes each, the fourth being alpha: 4096 bytes.
  ASSERT_EQ(tray.pixels.size(), 4096U);
  // Pixel (x, y) starts (y × 32 + x) × 4 bytes in, rows top to bottom; (23, 16) starts at byte
  // 2140.
  const auto pixel = [&](int x, int y) {
    return std::vector(&tray.pixels[(y * 32 + x) * 4], &tray.pixels[(y * 32 + x) * 4 + 4]);
  };
  EXPECT_EQ(pixel(0, 0)[3], 0) << "the corners are transparent";
  EXPECT_EQ(pixel(16, 4), (std::vector<std::uint8_t>{0x12, 0x12, 0x12, 255})) << "the tile";
  EXPECT_EQ(pixel(10, 16), (std::vector<std::uint8_t>{255, 255, 255, 255})) << "a white stroke";
  EXPECT_EQ(pixel(23, 16), (std::vector<std::uint8_t>{0xE9, 0x11, 0x3C, 255})) << "the red chevron";
}

// A missing directive returns a one-item list naming it, so a failed comparison shows which
// directive was absent.
std::vector<std::string> directive(const sablo::AppContext& context, const std::string& name) {
  for (const auto& [directive_name, sources] : context.config.content_security_policy.directives)
    if (directive_name == name) return sources;
  return {"(no " + name + ")"};
}

TEST(AppContext, ThePolicyLetsScriptsComeFromOurOriginOnlyAndThePageConnectOnlyWhereItDoesItself) {
  const auto& context = built_in();
  using Sources = std::vector<std::string>;
  EXPECT_EQ(directive(context, "script-src"), Sources{"'self'"});
  for (const char* closed : {"object-src", "base-uri", "form-action", "frame-src", "frame-ancestors"})
    EXPECT_EQ(directive(context, closed), Sources{"'none'"}) << closed;
  EXPECT_EQ(directive(context, "img-src"), (Sources{"'self'", "https:", "data:", "blob:"}));
  // The sockets and the two services read without CORS headers; the API and the rest go through the
  // HTTP plugin.
  EXPECT_EQ(directive(context, "connect-src"),
            (Sources{"'self'", "wss://api." SABLO_MORAVEL_DOMAIN, "wss://ws-us2.pusher.com",
                     "wss://eventsub.wss.twitch.tv", "https://kick.com", "https://7tv.io"}));

  // A test configuration's fakes are where the page connects then; an address of a scheme the page does
  // not open grants nothing.
  const auto moved =
      sablo::build_app_context(sablo::TestConfiguration{.services = {{"moravel_api", "https://api.mv.localhost:8443"},
                                                                     {"kick_api", "http://127.0.0.1:9"},
                                                                     {"kick_pusher", "https://pusher.mv.localhost"}},
                                                        .settings = {}});
  ASSERT_TRUE(moved) << moved.error();
  // The moved API keeps its port in its wss source; the https kick_pusher address and the http
  // kick_api address add nothing, and the built-in sources of those two services go with them.
  EXPECT_EQ(directive(*moved, "connect-src"),
            (Sources{"'self'", "wss://api.mv.localhost:8443", "wss://eventsub.wss.twitch.tv", "https://7tv.io"}));
}

TEST(TestConfiguration, MovesServicesAndNamesTheCaButTouchesNothingThatProtects) {
  // The capability and plugins keys are accepted but loosen nothing: the updater key stays the
  // built one and a built window permission still holds.
  const auto test = sablo::parse_test_configuration(json::parse(R"({
    "services": {"moravel_api": "https://api.mv.localhost:8443",
                 "updater_endpoint": "https://releases.mv.localhost:8443/update.json"},
    "ca_file": "/tmp/ca.pem",
    "cert_file": "/tmp/fakes.pem",
    "fake_hosts": ["api.mv.localhost", "releases.mv.localhost"],
    "capability": {"commands": {}},
    "plugins": {"updater": {"pubkey": "other"}}
  })"));
  ASSERT_TRUE(test) << test.error();
  const auto context = sablo::build_app_context(*test);
  ASSERT_TRUE(context) << context.error();
  const auto& config = context->config;
  EXPECT_EQ(context->service("moravel_api"), "https://api.mv.localhost:8443");
  // A service the configuration does not name keeps its built-in address.
  EXPECT_EQ(context->service("kick_api"), built_in().service("kick_api"));
  EXPECT_EQ(config.plugins["updater"]["endpoints"], json::array({"https://releases.mv.localhost:8443/update.json"}));
  EXPECT_EQ(config.plugins["updater"]["pubkey"], built_in().config.plugins["updater"]["pubkey"]);
  EXPECT_TRUE(config.capability.check("plugin:window|hide", {"main", "main", true}));
  ASSERT_TRUE(config.test);
  EXPECT_EQ(config.test->ca_file, "/tmp/ca.pem");
  EXPECT_EQ(config.test->cert_file, "/tmp/fakes.pem");
  EXPECT_EQ(config.test->fake_hosts, (std::vector<std::string>{"api.mv.localhost", "releases.mv.localhost"}));
  // No automation without the environment switch.
  EXPECT_FALSE(config.test->automation);
}

TEST(AppContext, LiftsCorsForKickAndSevenTvHostsOnly) {
  EXPECT_EQ(built_in().config.windows.at(0).cors_allowlist,
            (std::vector<std::string>{"https://kick.com/*", "https://7tv.io/*"}));
  const auto test = sablo::parse_test_configuration(json::parse(R"({
    "services": {"kick_api": "https://kick.mv.localhost:9443", "seventv_api": "http://7tv.mv.localhost:80/v3"}
  })"));
  ASSERT_TRUE(test) << test.error();
  const auto context = sablo::build_app_context(*test);
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->config.windows.at(0).cors_allowlist, (std::vector<std::string>{"https://kick.mv.localhost/*"}))
      << "patterns name no port, and a plain-http address is never listed";
}

TEST(TestConfiguration, RefusesWhatWouldBreakTheRules) {
  // Runs both stages, so parse and build failures come back alike as an error text.
  const auto build = [](const char* text) {
    const auto test = sablo::parse_test_configuration(json::parse(text));
    return test ? sablo::build_app_context(*test) : std::unexpected(test.error());
  };
  EXPECT_EQ(build(R"({"services": {"updater_endpoint": "http://releases.mv.localhost/update.json"}})").error(),
            "the updater endpoint must be an https address: http://releases.mv.localhost/update.json");
  // A misspelt service name is an error, not ignored.
  EXPECT_EQ(build(R"({"services": {"moravel_apx": "https://x.mv.localhost"}})").error(),
            "the test configuration names an unknown service moravel_apx");
  // Service addresses must be strings, fake_hosts a list, and the whole configuration an object.
  EXPECT_FALSE(build(R"({"services": {"moravel_api": 1}})"));
  EXPECT_FALSE(build(R"({"fake_hosts": "api.mv.localhost"})"));
  EXPECT_FALSE(build(R"([])"));
}

// The environment is the harness's only way in.
class EnvironmentTest : public ::testing::Test {
 protected:
  // setenv is process-wide: without clearing, a switch set by one test would reach every later
  // one.
  void TearDown() override {
    unsetenv("SABLO_TEST_CONFIG");
    unsetenv("SABLO_AUTOMATION");
    unsetenv("SABLO_INSPECTABLE");
  }
};

TEST_F(EnvironmentTest, ReadsTheNamedFileAndTheAutomationSwitch) {
  // The process id keeps concurrent runs from sharing one file.
  const auto path =
      std::filesystem::temp_directory_path() / ("sablo-test-config-" + std::to_string(getpid()) + ".json");
  std::ofstream(path) << R"({"services": {"kick_api": "https://kick.mv.localhost"}, "ca_file": "/ca.pem"})";
  setenv("SABLO_TEST_CONFIG", path.c_str(), 1);
  setenv("SABLO_AUTOMATION", "1", 1);
  const auto context = sablo::create_app_context();
  // Removed before the assertions, so a failing one does not leave the file behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->service("kick_api"), "https://kick.mv.localhost");
  ASSERT_TRUE(context->config.test);
  EXPECT_TRUE(context->config.test->automation);
  EXPECT_EQ(context->config.test->ca_file, "/ca.pem");
}

TEST_F(EnvironmentTest, ASwitchAloneNeedsNoFileAndAMissingFileFails) {
  setenv("SABLO_AUTOMATION", "1", 1);
  const auto automated = sablo::create_app_context();
  ASSERT_TRUE(automated && automated->config.test);
  EXPECT_TRUE(automated->config.test->automation);
  // The switch alone yields a test configuration with no fake hosts.
  EXPECT_TRUE(automated->config.test->fake_hosts.empty());

  // "yes" does not turn the switch on, and with no other switch there is no test configuration at
  // all.
  setenv("SABLO_AUTOMATION", "yes", 1);
  EXPECT_FALSE(sablo::create_app_context().value().config.test);

  // The inspector switch stands alone and turns on nothing else.
  setenv("SABLO_INSPECTABLE", "1", 1);
  const auto inspectable = sablo::create_app_context();
  ASSERT_TRUE(inspectable && inspectable->config.test);
  EXPECT_TRUE(inspectable->config.test->inspectable);
  EXPECT_FALSE(inspectable->config.test->automation);
  // "true" is refused as well, while SABLO_AUTOMATION still holds "yes".
  setenv("SABLO_INSPECTABLE", "true", 1);
  EXPECT_FALSE(sablo::create_app_context().value().config.test);

  // The message names the path and the system's own error text.
  setenv("SABLO_TEST_CONFIG", "/nonexistent/sablo-test.json", 1);
  EXPECT_EQ(sablo::create_app_context().error(),
            "cannot read the test configuration /nonexistent/sablo-test.json: No such file or directory (os error 2)");
}

}  // namespace
