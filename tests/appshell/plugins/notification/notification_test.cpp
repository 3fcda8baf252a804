/*
 * Checks the notification plugin against a test notification server. The permission commands
 * answer granted, and a notify call without a title is refused before anything is sent. The body
 * is HTML-escaped only when the server lists the body-markup capability. Each notification carries
 * the configured product name as its app name and the title as its summary.
 */
#include "appshell/plugins/notification.hpp"

#include "notification_server.hpp"
#include "threaded_app.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;

// The body holds tags and an ampersand, so whether it was escaped is visible in what the server
// receives.
constexpr char kBody[] = "<b>A & B</b> has been downloaded successfully";

appshell::Config product_config() {
  appshell::Config config;
  config.identity.product_name = "Moravel Sablo";
  return config;
}

TEST(Notification, GrantsPermissionAndRefusesANotificationWithoutTitle) {
  sablo::test::NotificationServer server;
  ASSERT_TRUE(server.owns_name());
  sablo::test::ThreadedApp app(product_config());
  auto plugin = appshell::make_notification_plugin();
  EXPECT_EQ(sablo::test::value_of(app.call(plugin, "is_permission_granted")), true);
  EXPECT_EQ(sablo::test::value_of(app.call(plugin, "request_permission")), "granted");
  EXPECT_EQ(sablo::test::value_of(app.call(plugin, "permission_state")), "granted");
  EXPECT_FALSE(app.call(plugin, "notify", {{"options", {{"body", "no title"}}}})["ok"]);
  EXPECT_TRUE(server.calls().empty());
}

// The body is escaped only for a server that reads it as markup; one that shows plain text gets it as is.
TEST(Notification, EscapesTheBodyOnlyForAServerThatReadsMarkup) {
  // Each case pairs the server's capability list with the body it should get: plain text receives
  // kBody unchanged, while "body-markup" receives it with <, > and & escaped.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"body"}, kBody},
      {{"body", "body-markup"}, "&lt;b&gt;A &amp; B&lt;/b&gt; has been downloaded successfully"},
  };
  for (const auto& [capabilities, sent] : cases) {
    sablo::test::NotificationServer server({}, capabilities);
    ASSERT_TRUE(server.owns_name());
    sablo::test::ThreadedApp app(product_config());
    auto plugin = appshell::make_notification_plugin();
    sablo::test::value_of(
        app.call(plugin, "notify", {{"options", {{"title", "Download <Complete>"}, {"body", kBody}}}}));
    auto calls = server.calls();
    ASSERT_EQ(calls.size(), 1u);
    // The summary keeps "<Complete>" unescaped in both cases, so only the body is ever escaped.
    EXPECT_EQ(calls[0], json({{"app", "Moravel Sablo"}, {"summary", "Download <Complete>"}, {"body", sent}}))
        << capabilities.size();
  }
}

}  // namespace
