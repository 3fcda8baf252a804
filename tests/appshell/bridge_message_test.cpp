/*
 * Tests decode_bridge_message, which checks a page's JSON text against a key and turns it into a
 * page name and a list of numbered calls, and BridgeReply, which gathers numbered answer envelopes
 * into one JSON array text. Problems with the message as a whole refuse it with a reason string:
 * too large, unreadable or too deeply nested JSON, a wrong key, no page, no list of calls, or a
 * call with no usable number. A call with a bad command or bad arguments instead carries its own
 * refusal, and the other calls still decode.
 */
#include "bridge_message.hpp"

#include "base/json_reader.hpp"

#include <gtest/gtest.h>

namespace {

using appshell::decode_bridge_message;
using nlohmann::json;

// Must equal the key that message_with writes into every message.
constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";

// Wraps the given call objects in a message with the test key and page "p1".
std::string message_with(std::string_view calls) {
  return R"({"key":"0123456789abcdef0123456789abcdef","page":"p1","calls":[)" + std::string(calls) + "]}";
}

// Builds an array nesting depth levels deep, e.g. nested(3) is "[[[]]]".
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The message, its calls, the call and its arguments hold a value in an argument this deep at the limit.
constexpr int kArgsNesting = base::kMaxJsonNesting - 4;

// Call 2's command is an array, not a string, and call 3's arguments are an array. Each gets a
// refusal while calls 1, 4 and 5 decode with an empty refusal. Ids are kept as sent, so calls[3]
// and calls[4] carry 4 and 5.
TEST(BridgeMessage, DecodesEveryCallAndRefusesTheMalformedOnesAlone) {
  auto message = decode_bridge_message(message_with(R"(
        {"id":1,"cmd":"plugin:app|version","args":{"a":1}},
        {"id":2,"cmd":["x"],"args":{}},
        {"id":3,"cmd":"c","args":[1]},
        {"id":4,"cmd":"c","args":null},
        {"id":5,"cmd":"c"})"),
                                       kKey);
  ASSERT_TRUE(message.has_value()) << message.error();
  EXPECT_EQ(message->page, "p1");
  ASSERT_EQ(message->calls.size(), 5u);
  EXPECT_EQ(message->calls[0].command, "plugin:app|version");
  EXPECT_EQ(message->calls[0].args, json({{"a", 1}}));
  EXPECT_EQ(message->calls[0].refusal, "");
  EXPECT_EQ(message->calls[1].refusal, "the call names no command");
  EXPECT_EQ(message->calls[2].refusal, "the command's arguments are not an object");
  for (std::size_t i : {3u, 4u}) {
    EXPECT_EQ(message->calls[i].id, i + 1);
    EXPECT_EQ(message->calls[i].args, json::object()) << "absent or null arguments are none";
    EXPECT_EQ(message->calls[i].refusal, "");
  }
}

// The key must sit in the "key" field of an object. The same text under another field, or inside
// an array, reads as a message without a key. The page counts as missing when it is absent or
// empty, and "calls" must be an array.
TEST(BridgeMessage, AMessageThatCannotBeReadIsRefusedWithTheReason) {
  const std::string key = R"("key":"0123456789abcdef0123456789abcdef")";
  const struct {
    std::string text;
    std::string refusal;
  } cases[] = {
      // JSON.stringify writes half of a surrogate pair as this escape, which no UTF-8 text can hold.
      {message_with(R"({"id":1,"cmd":"echo","args":{"title":"\ud83d"}})"),
       "the message is not JSON the program can read (at byte 108)"},
      {"{" + key + ",", "the message is not JSON the program can read (at byte 43)"},
      {message_with(R"({"id":1,"cmd":"c","args":{"n":1.5e328}})"),
       "the message is not JSON the program can read (a number out of range)"},
      {message_with(R"({"id":1,"cmd":"c"},{"id":2,"cmd":"c","args":{"a":)" + nested(100'000) + "}}"),
       "the message is not JSON the program can read (nested too deeply)"},
      {message_with(R"({"id":1,"cmd":"c","args":{"a":)" + nested(kArgsNesting + 1) + "}}"),
       "the message is not JSON the program can read (nested too deeply)"},
      {"", appshell::kMessageWithoutKey},
      {R"({"page":"p1","calls":[]})", appshell::kMessageWithoutKey},
      {R"({"key":"other","page":"p1","calls":[],"x":"0123456789abcdef0123456789abcdef"})",
       appshell::kMessageWithoutKey},
      {"[\"0123456789abcdef0123456789abcdef\"]", appshell::kMessageWithoutKey},
      {"{" + key + R"(,"calls":[]})", "the message names no page"},
      {"{" + key + R"(,"page":"","calls":[]})", "the message names no page"},
      {"{" + key + R"(,"page":"p1","calls":{}})", "the message has no list of calls"},
  };
  for (const auto& [text, refusal] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(decode_bridge_message(text, kKey).error(), refusal);
  }
  // A call without a number could never be answered, so none of its message's calls is run.
  for (std::string_view call :
       {R"({"cmd":"c"})", R"({"id":0,"cmd":"c"})", R"({"id":-3,"cmd":"c"})", R"({"id":4.5,"cmd":"c"})", R"("c")"}) {
    // Each id here is missing, zero, negative, fractional or not in an object at all. Any one of
    // them refuses the whole message, even though its first call is well formed.
    SCOPED_TRACE(call);
    EXPECT_EQ(decode_bridge_message(message_with(R"({"id":1,"cmd":"c"},)" + std::string(call)), kKey).error(),
              "a call of the message has no number to answer it by");
  }
}

// Exactly kArgsNesting levels is accepted and dumps back unchanged; the case with one more level
// is refused in the test above.
TEST(BridgeMessage, AnArgumentAtTheNestingLimitIsRead) {
  auto message =
      decode_bridge_message(message_with(R"({"id":1,"cmd":"c","args":{"a":)" + nested(kArgsNesting) + "}}"), kKey);
  ASSERT_TRUE(message.has_value()) << message.error();
  EXPECT_EQ(message->calls[0].args["a"].dump(), nested(kArgsNesting));
}

// The text is all spaces, so the refusal can only come from its length being one byte over
// kMaxMessageBytes, not from parsing.
TEST(BridgeMessage, RefusesAMessageLargerThanTheCapUnread) {
  std::string text(appshell::kMaxMessageBytes + 1, ' ');
  EXPECT_EQ(decode_bridge_message(text, kKey).error(), appshell::kMessageTooLarge);
}

// Traced output: the binary "bin\0ary\xff" is written as the base64 string "YmluAGFyef8=", and an
// empty binary is written as "". The invalid byte \xff in a string becomes U+FFFD. Keys come out
// sorted, so "error" precedes "ok". Each add_part becomes {"part": text} with the text escaped as
// a JSON string, and "end":true is added on the last part. An empty reply is "[]", two bytes.
TEST(BridgeMessage, AnswersAreNumberedEnvelopesAsJsonTextWithBytesInBase64OrPartsOfThatText) {
  const std::string bytes("bin\0ary\xff", 8);
  const json::binary_t binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  const std::vector<appshell::BridgeAnswer> answers{
      {1, {{"ok", true}, {"value", "0.4.2"}}},
      {9, {{"ok", false}, {"error", "bad \xff"}}},
      {10, {{"ok", true}, {"value", {{"status", 200}, {"body", binary}, {"url", "u"}}}}},
      {11, {{"ok", true}, {"value", binary}}},
      {12, {{"ok", true}, {"value", json::binary({})}}},
  };
  appshell::BridgeReply reply;
  for (const auto& [id, envelope] : answers) reply.add(id, appshell::encode_envelope(envelope));
  reply.add_part(13, R"({"ok":true,"value":"a \"quoted\")", false);
  reply.add_part(13, R"( end"})", true);
  const std::string text = std::move(reply).take();
  EXPECT_EQ(text, R"([[1,{"ok":true,"value":"0.4.2"}],[9,{"error":"bad )"
                  "\xEF\xBF\xBD"
                  R"(","ok":false}],[10,{"ok":true,"value":{"body":"YmluAGFyef8=","status":200,"url":"u"}}],)"
                  R"([11,{"ok":true,"value":"YmluAGFyef8="}],[12,{"ok":true,"value":""}],)"
                  R"([13,{"part":"{\"ok\":true,\"value\":\"a \\\"quoted\\\""}],[13,{"part":" end\"}","end":true}]])");
  EXPECT_TRUE(json::accept(text));
  EXPECT_EQ(appshell::BridgeReply().bytes(), 2u);
  EXPECT_EQ(appshell::BridgeReply().take(), "[]");
}

}  // namespace
