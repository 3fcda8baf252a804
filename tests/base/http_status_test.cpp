/*
 * Checks that status_text renders a code as the number, a space and its reason phrase, and that
 * codes with no fixed phrase, here 103, 425, 499 and 509, get the same placeholder after the
 * number.
 */
#include "base/http_status.hpp"

#include <gtest/gtest.h>

namespace {

TEST(HttpStatus, FixedPhrasesAndUnknownCodes) {
  const std::pair<long, const char*> cases[] = {
      {200, "200 OK"},
      {404, "404 Not Found"},
      {413, "413 Payload Too Large"},
      {414, "414 URI Too Long"},
      {416, "416 Range Not Satisfiable"},
      {418, "418 I'm a teapot"},
      {422, "422 Unprocessable Entity"},
      {511, "511 Network Authentication Required"},
      {103, "103 <unknown status code>"},
      {425, "425 <unknown status code>"},
      {499, "499 <unknown status code>"},
      {509, "509 <unknown status code>"},
  };
  for (auto [code, text] : cases) EXPECT_EQ(base::status_text(code), text) << code;
}

}  // namespace
