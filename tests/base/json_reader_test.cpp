/*
 * Tests read_json, which returns either a parsed nlohmann value or an error string. Text nested
 * deeper than kMaxJsonNesting is refused as a whole with one fixed message. Other failures name a
 * byte position or report a number out of range. Text that is accepted equals what json::parse
 * gives.
 */
#include "base/json_reader.hpp"

#include <gtest/gtest.h>

namespace {

using base::kMaxJsonNesting;
using base::read_json;
using nlohmann::json;

// Balanced brackets with one array per level: arrays(2) is "[[]]", so its depth is 2.
std::string arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Nests depth objects under the key "a" around a number: objects(2) is {"a":{"a":1}}.
std::string objects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += R"({"a":)";
  text += "1";
  return text + std::string(depth, '}');
}

TEST(JsonReader, ReadsUpToTheNestingLimitAndRefusesDeeperTextAsAWhole) {
  const struct {
    std::string name;
    std::string text;
    bool read;
  } cases[] = {
      {"arrays at the limit", arrays(kMaxJsonNesting), true},
      {"objects at the limit", objects(kMaxJsonNesting), true},
      {"arrays one past", arrays(kMaxJsonNesting + 1), false},
      {"objects one past", objects(kMaxJsonNesting + 1), false},
      {"mixed one past, deep in a wide document",
       R"({"ok":[1,2,{"x":)" + arrays(kMaxJsonNesting - 3) + "}]," + R"("deep":[)" + arrays(kMaxJsonNesting - 1) + "]}",
       false},
      {"100,000 arrays", arrays(100'000), false},
      {"100,000 objects", objects(100'000), false},
      {"100,000 unclosed arrays", std::string(100'000, '['), false},
  };
  for (const auto& [name, text, read] : cases) {
    SCOPED_TRACE(name);
    auto value = read_json(text);
    EXPECT_EQ(value.has_value(), read);
    if (read) {
      // What is read is safe to copy, compare and dump, and dumps back to the same text.
      const json copy = *value;
      EXPECT_EQ(copy, *value);
      EXPECT_EQ(copy.dump(), text);
    } else {
      // Even the unclosed text fails with the nesting message rather than a byte position, so
      // depth is refused before the end of input is reached.
      EXPECT_EQ(value.error(), "nested too deeply");
    }
  }
}

TEST(JsonReader, ReadsWhatTheLibraryReadsAndSaysWhereOtherTextFails) {
  const std::string document = R"({"b":[1,-2,3.5,"t\u00e9",true,null],"a":{"":{}},"n":18446744073709551615})";
  EXPECT_EQ(read_json(document).value(), json::parse(document));
  EXPECT_EQ(read_json(" 7 ").value(), json(7));
  // Positions count from 1. The five-byte text "{\"a\":" fails at byte 6, and empty text at byte
  // 1. In "[1] [2]" the second value starts at byte 5, where the trailing text is refused.
  EXPECT_EQ(read_json("{\"a\":").error(), "at byte 6");
  EXPECT_EQ(read_json("").error(), "at byte 1");
  EXPECT_EQ(read_json("[1] [2]").error(), "at byte 5");
  EXPECT_EQ(read_json("[1e999]").error(), "a number out of range");
}

}  // namespace
