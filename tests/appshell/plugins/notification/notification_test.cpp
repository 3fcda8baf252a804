#include "appshell/plugins/notification.hpp"

#include "notification_server.hpp"
#include "threaded_app.hpp"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

TEST(Notification, SendsPlainTextTitleAndEscapedBody) {
  sablo::test::NotificationServer server;
  ASSERT_TRUE(server.owns_name());
  appshell::Config config;
  config.identity.product_name = "Moravel Sablo";
  sablo::test::ThreadedApp app(config);
  auto plugin = appshell::make_notification_plugin();
  EXPECT_EQ(sablo::test::value_of(app.call(plugin, "is_permission_granted")), true);
  EXPECT_EQ(sablo::test::value_of(app.call(plugin, "request_permission")), "granted");
  EXPECT_EQ(sablo::test::value_of(app.call(plugin, "permission_state")), "granted");
  sablo::test::value_of(app.call(
      plugin, "notify",
      {{"options", {{"title", "Download Complete"}, {"body", "<b>A & B</b> has been downloaded successfully"}}}}));
  EXPECT_FALSE(app.call(plugin, "notify", {{"options", {{"body", "no title"}}}})["ok"]);
  auto calls = server.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], json({{"app", "Moravel Sablo"},
                            {"summary", "Download Complete"},
                            {"body", "&lt;b&gt;A &amp; B&lt;/b&gt; has been downloaded successfully"}}));
}

}  // namespace
