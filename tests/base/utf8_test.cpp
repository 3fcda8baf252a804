/*
 * Runs one table of texts through base::utf8_error and base::utf8_lossy. An error names the byte
 * length and start index of the first bad sequence. The lossy form gives one U+FFFD per maximal
 * bad subpart, so each byte of an overlong, surrogate or out-of-range sequence gets its own
 * replacement.
 */
#include "base/utf8.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, DescribesTheFirstInvalidSequenceAndReplacesMaximalSubparts) {
  struct Case {
    std::string_view text;
    const char* error;  // nullptr: valid
    std::string_view lossy;
  };
  const Case cases[] = {
      {"plain ü €", nullptr, "plain ü €"},
      {"ab\xC3(", "invalid utf-8 sequence of 1 bytes from index 2", "ab\uFFFD("},
      {"\xE2\x82", "incomplete utf-8 byte sequence from index 0", "\uFFFD"},
      {"\xE2\x82x", "invalid utf-8 sequence of 2 bytes from index 0", "\uFFFDx"},
      {"\xC0\xAF", "invalid utf-8 sequence of 1 bytes from index 0", "\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0", "\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0",
       "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    auto error = base::utf8_error(c.text);
    if (c.error) {
      EXPECT_EQ(error.value_or("valid"), c.error) << c.lossy;
    } else {
      // The streamed message is built only when the check fails, that is when error holds a value,
      // so the dereference is never reached for an empty one.
      EXPECT_FALSE(error) << *error;
    }
    EXPECT_EQ(base::utf8_lossy(c.text), c.lossy);
  }
}

}  // namespace
