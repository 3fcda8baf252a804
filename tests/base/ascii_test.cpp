#include "base/ascii.hpp"

#include <gtest/gtest.h>

namespace {

// The bytes next to the letters ("@[`{") and those of UTF-8 differ from a letter only by the case bit or
// are upper case in Latin-1: none of them may change or match across case.
TEST(Ascii, ChangesTheCaseOfLettersOnly) {
  struct Case {
    std::string_view text, lower, upper;
  };
  const Case cases[] = {
      {"Content-Length", "content-length", "CONTENT-LENGTH"},
      {"@AZ[`az{", "@az[`az{", "@AZ[`AZ{"},
      {"Ä É ÿ", "Ä É ÿ", "Ä É ÿ"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::ascii_lower(c.text), c.lower);
    EXPECT_EQ(base::ascii_upper(c.text), c.upper);
  }
}

TEST(Ascii, ComparesIgnoringTheCaseOfLettersOnly) {
  struct Case {
    std::string_view a, b;
    bool equal, starts_with;  // a == b, a starts with b
  };
  const Case cases[] = {
      {"HTTPS://Host", "https://host", true, true},
      {"HTTPS://Host", "https://", false, true},
      {"http", "https://", false, false},
      {"@[", "`{", false, false},
      {"\xC3\x84", "\xC3\xA4", false, false},  // Ä and ä
      {"", "", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::equals_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(base::starts_with_ignoring_ascii_case(c.a, c.b), c.starts_with) << c.a << " / " << c.b;
  }
}

}  // namespace
