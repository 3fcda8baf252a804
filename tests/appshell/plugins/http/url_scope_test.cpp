#include "url_scope.hpp"

#include <gtest/gtest.h>

#include <clocale>

namespace {

appshell::CommandScope allow_list() {
  appshell::CommandScope scope;
  scope.allow = nlohmann::json::array({{{"url", "https://*.moravel.example"}}, {{"url", "https://*.mv.localhost"}}});
  return scope;
}

TEST(UrlScope, TrickyAddresses) {
  // International names are converted through the locale, as in the program, which takes the user's.
  ASSERT_TRUE(std::setlocale(LC_ALL, "C.UTF-8"));
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://api.moravel.example/api/v1/global/health", true},
      {"https://api.moravel.example:8443/any/path?q=1#f", true},
      {"https://a.b.moravel.example/", true},
      {"https://API.Moravel.EXAMPLE/", true},          // host case does not matter
      {"HTTPS://api.moravel.example/", true},          // nor the scheme's
      {"https://user:pw@api.moravel.example/", true},  // userinfo is a part the pattern leaves open
      {"https://bücher.moravel.example/", true},       // IDN, compared in punycode
      {"https://api.mv.localhost:4443/x", true},
      {"https://moravel.example/", false},  // the bare domain
      {"https://mv.localhost/", false},
      {"http://api.moravel.example/", false},  // https only
      {"wss://api.moravel.example/", false},
      {"https://evilmoravel.example/", false},  // lookalike
      {"https://api.moravel.example.evil.test/", false},
      {"https://api-moravel.example/", false},
      {"https://api.moravel.example@evil.test/", false},  // the host is evil.test
      {"https://api.moravel.example%40evil.test/", false},
      {"https://api%2Emoravel.example/", true},  // decoded, as the request sees it
      {"https://evil.test/?u=https://api.moravel.example/", false},
      {"https://evil.test#.moravel.example", false},
      {"https://api.moravel.example./", false},  // trailing dot: another name
      {"https://api.localhost/", false},
      {"https://127.0.0.1/", false},
      {"https://api.moravel.example\\@evil.test/", false},
      {"api.moravel.example/", false},  // no scheme is guessed
      {"", false},
  };
  for (const auto& c : cases) {
    auto result = appshell::http::check_scope(c.url, allow_list());
    EXPECT_EQ(result.has_value(), c.allowed) << c.url;
    if (!c.allowed && !result) {
      EXPECT_EQ(result.error(), std::string("url not allowed on the configured scope: ") + c.url);
    }
  }
}

TEST(UrlScope, DenyWinsAndNamedPartsMustMatch) {
  auto scope = allow_list();
  scope.deny = nlohmann::json::array({{{"url", "https://admin.moravel.example"}}});
  EXPECT_FALSE(appshell::http::check_scope("https://admin.moravel.example/", scope));
  EXPECT_TRUE(appshell::http::check_scope("https://api.moravel.example/", scope));

  appshell::CommandScope narrow;
  narrow.allow = nlohmann::json::array({{{"url", "https://api.moravel.example:8443/api/*"}}});
  EXPECT_TRUE(appshell::http::check_scope("https://api.moravel.example:8443/api/v2/app/me", narrow));
  EXPECT_FALSE(appshell::http::check_scope("https://api.moravel.example/api/v2/app/me", narrow));
  EXPECT_FALSE(appshell::http::check_scope("https://api.moravel.example:8443/other", narrow));
  EXPECT_FALSE(appshell::http::check_scope("https://api.moravel.example/", appshell::CommandScope{}));
}

}  // namespace
