/*
 * Tests how a Capability read from JSON decides whether a command may be called from a given
 * origin. Grant patterns are matched as globs against the window, and a webview pattern can also
 * grant. The matching grant's scope is handed back, a refusal carries the ACL message, and
 * documents that cannot be read are rejected. The `grant` and `read` helpers build a local grant
 * and parse a document, recording a test failure when parsing fails.
 */
#include "appshell/capability.hpp"

#include <gtest/gtest.h>

namespace {

using appshell::CallOrigin;
using appshell::Capability;
using nlohmann::json;

// With the third field false, this same origin is refused, as the ACL test shows.
const CallOrigin kOwnPage{"main", "main", true};

// Every grant built here has the local context, because a remote one makes the whole document
// unreadable. The webview list defaults to empty, so only window patterns grant.
json grant(json windows, json webviews = json::array()) {
  return {{"windows", std::move(windows)}, {"webviews", std::move(webviews)}, {"context", "local"}};
}

// On a parse failure, the error is printed and a default Capability is returned, which grants
// nothing.
Capability read(const json& document) {
  auto capability = Capability::from_json(document);
  EXPECT_TRUE(capability.has_value()) << capability.error();
  return capability.value_or(Capability{});
}

// "m*n*" matches "main": the first star takes "ai", then "n", then the last star matches nothing.
// "mai" has no "n" after the "m", so it fails.
TEST(Capability, WindowPatternsAreGlobsAndWebviewPatternsAlsoGrant) {
  const auto capability = read({{"commands",
                                 {{"plugin:a|x", {grant({"pop-*"})}},
                                  {"plugin:a|y", {grant(json::array(), {"main"})}},
                                  {"plugin:a|z", {grant({"m*n*"})}}}}});
  EXPECT_TRUE(capability.check("plugin:a|x", {"pop-up-1", "other", true}));
  EXPECT_FALSE(capability.check("plugin:a|x", {"main", "main", true}));
  // The window "other" matches nothing, but the webview "main" matches the grant's webview
  // pattern, so the call is allowed.
  EXPECT_TRUE(capability.check("plugin:a|y", {"other", "main", true}));
  EXPECT_TRUE(capability.check("plugin:a|z", {"main", "", true}));
  EXPECT_FALSE(capability.check("plugin:a|z", {"mai", "", true}));
}

TEST(Capability, GivesTheScopeOfTheGrantThatMatched) {
  const auto capability = read(json::parse(R"({
    "scopes": {"2": {"allow": [{"url": "https://*.example"}], "deny": ["x"]}},
    "commands": {
      "plugin:http|fetch": [{"windows": ["other"], "context": "local"},
                            {"windows": ["main"], "context": "local", "scope": 2}],
      "plugin:app|name": [{"windows": ["main"], "context": "local"}]
    }})"));
  // The first fetch grant lists only "other", so the second grant matches. Its number 2 is looked
  // up under the string key "2" in "scopes".
  const auto fetch = capability.check("plugin:http|fetch", kOwnPage);
  ASSERT_TRUE(fetch && fetch->has_value());
  EXPECT_EQ((*fetch)->allow, json::parse(R"([{"url": "https://*.example"}])"));
  EXPECT_EQ((*fetch)->deny, json::array({"x"}));
  // A matching grant without a scope gives a success that holds no scope.
  const auto name = capability.check("plugin:app|name", kOwnPage);
  ASSERT_TRUE(name);
  EXPECT_FALSE(name->has_value());
}

TEST(Capability, RefusesWithTheAclTextAndGrantsNothingUnread) {
  const auto capability = read({{"commands", {{"plugin:a|x", {grant({"main"})}}}}});
  // The message names the command exactly as asked. Here it is refused because the origin's third
  // field is false, and on the next line because command names are matched case-sensitively.
  EXPECT_EQ(capability.check("plugin:a|x", {"main", "main", false}).error(), "Command plugin:a|x not allowed by ACL");
  EXPECT_EQ(capability.check("plugin:a|X", kOwnPage).error(), "Command plugin:a|X not allowed by ACL");
  EXPECT_EQ(Capability{}.check("plugin:a|x", kOwnPage).error(), "Command plugin:a|x not allowed by ACL");
}

TEST(Capability, RejectsDocumentsItCannotReadSafely) {
  auto remote = grant({"main"});
  remote["context"] = "remote";
  auto unknown_scope = grant({"main"});
  unknown_scope["scope"] = 7;
  // Each of these is refused: a top-level array, a command with no grants, a remote context, a
  // non-string window pattern, and a scope number missing from "scopes".
  for (const json& document :
       {json::array(), json{{"commands", {{"plugin:a|x", json::array()}}}},
        json{{"commands", {{"plugin:a|x", {remote}}}}}, json{{"commands", {{"plugin:a|x", {grant({1})}}}}},
        json{{"commands", {{"plugin:a|x", {unknown_scope}}}}}}) {
    EXPECT_FALSE(Capability::from_json(document)) << document;
  }
}

}  // namespace
