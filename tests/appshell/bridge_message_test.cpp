#include "bridge_message.hpp"

#include <gtest/gtest.h>

namespace {

using appshell::decode_bridge_message;

constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";

TEST(BridgeMessage, DecodesEveryCallThatCanBeAnsweredAndWhetherTheKeyIsOurs) {
  auto post = decode_bridge_message(
      R"({"key":"0123456789abcdef0123456789abcdef","page":"p1","calls":[
        {"id":1,"cmd":"plugin:app|version","args":{}},
        {"id":2,"cmd":["x"],"args":[1]},
        {"id":0,"cmd":"nobody"},{"id":-3,"cmd":"nobody"},{"id":4.5,"cmd":"nobody"},{"cmd":"nobody"},"nobody",
        {"id":3}]})",
      kKey);
  ASSERT_TRUE(post.has_value());
  EXPECT_TRUE(post->has_key);
  EXPECT_EQ(post->page, "p1");
  ASSERT_EQ(post->calls.size(), 3u);
  EXPECT_EQ(post->calls[0].id, 1u);
  EXPECT_EQ(post->calls[0].command, "plugin:app|version");
  // A command that is not a string names nothing; arguments that are not an object are an empty one.
  EXPECT_EQ(post->calls[1].command, "");
  EXPECT_EQ(post->calls[1].args, nlohmann::json::object());
  EXPECT_EQ(post->calls[2].id, 3u);
}

TEST(BridgeMessage, AnythingElseIsAMessageWithoutCallsOrKey) {
  for (std::string_view text :
       {"", "null", "[]", R"({"calls":{}})", R"({"key":"other","calls":[]})", R"({"key":7,"page":["p"],"calls":[]})"}) {
    SCOPED_TRACE(text);
    auto post = decode_bridge_message(text, kKey);
    ASSERT_TRUE(post.has_value());
    EXPECT_FALSE(post->has_key);
    EXPECT_EQ(post->page, "");
    EXPECT_TRUE(post->calls.empty());
  }
}

TEST(BridgeMessage, RefusesAMessageLargerThanACallMayBeUnread) {
  std::string text(appshell::kMaxMessageBytes + 1, ' ');
  EXPECT_EQ(decode_bridge_message(text, kKey).error(), appshell::kMessageTooLarge);
}

TEST(BridgeMessage, AnswersAreNumberedEnvelopesAsJsonText) {
  std::vector<appshell::BridgeAnswer> answers{{1, {{"ok", true}, {"value", "0.4.2"}}},
                                              {9, {{"ok", false}, {"error", "bad \xff"}}}};
  EXPECT_EQ(appshell::encode_bridge_answers(answers), R"([[1,{"ok":true,"value":"0.4.2"}],[9,{"error":"bad )"
                                                      "\xEF\xBF\xBD"
                                                      R"(","ok":false}]])");
  EXPECT_EQ(appshell::encode_bridge_answers({}), "[]");
}

}  // namespace
