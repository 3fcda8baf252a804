/*
 * Tests two things. First, `inline_scripts` picks out the text of every script element that has no
 * src attribute. Second, `policy_header` joins the policy's directives into a header value and
 * adds a sha256 source for each inline script to script-src. The header depends on the HTML only
 * through those inline scripts.
 */
#include "appshell/content_security_policy.hpp"

#include <gtest/gtest.h>

namespace {

// One table row: the test name, the HTML, and the script texts expected in document order.
struct ScriptsCase {
  const char* name;
  std::string html;
  std::vector<std::string> scripts;
};

// gtest prints only the case name rather than the whole HTML.
void PrintTo(const ScriptsCase& c, std::ostream* out) { *out << c.name; }

class InlineScripts : public ::testing::TestWithParam<ScriptsCase> {};

TEST_P(InlineScripts, AreTheTextsOfScriptsWithoutSrc) {
  const auto found = appshell::inline_scripts(GetParam().html);
  EXPECT_EQ(std::vector<std::string>(found.begin(), found.end()), GetParam().scripts);
}

// src is recognised only as an attribute name in any case, so "data-src" or a value of 'src' does
// not count. A quoted ">" does not end the tag. An unclosed script keeps the rest of the text,
// while an unclosed start tag gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, InlineScripts,
    ::testing::Values(ScriptsCase{"Plain", "<p><script>alert(1)</script></p>", {"alert(1)"}},
                      ScriptsCase{"Several",
                                  "<script>a()</script><script type=\"module\" async=\"\">import \"/x.js\";</script>",
                                  {"a()", "import \"/x.js\";"}},
                      ScriptsCase{
                          "WithSrcLeftOut", "<script src=\"/a.js\"></script><script defer SRC=/b.js></script>", {}},
                      ScriptsCase{"SrcOnlyAsAName", "<script data-src=\"x\" title='src'>b()</script>", {"b()"}},
                      ScriptsCase{"QuotedGreaterThan", "<script title=\"a>b\">c()</script>", {"c()"}},
                      ScriptsCase{"AnyCase", "<SCRIPT>d()</Script >", {"d()"}},
                      ScriptsCase{"TextKeptExactly", "<script>\n  e( '<b>' );\n</script>", {"\n  e( '<b>' );\n"}},
                      ScriptsCase{"EmptyScript", "<script></script>", {""}},
                      ScriptsCase{"NotAScriptTag", "<scripts>f()</scripts><noscript>g()</noscript>", {}},
                      ScriptsCase{"Unterminated", "<script>h()", {"h()"}},
                      ScriptsCase{"UnterminatedTag", "<script title=\"x", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Directives keep their given order, separated by "; ", with sources separated by spaces. The
// digests follow script-src's own sources in document order, and the script with src adds none.
TEST(PolicyHeader, JoinsTheDirectivesAndAddsTheInlineScriptsDigestsToScriptSrcOnly) {
  const appshell::ContentSecurityPolicy policy{{{"default-src", {"'self'"}},
                                                {"script-src", {"'self'"}},
                                                {"img-src", {"'self'", "https:"}},
                                                {"object-src", {"'none'"}}}};
  EXPECT_EQ(appshell::policy_header(policy,
                                    "<script>alert(1)</script><script src=\"/a.js\"></script>"
                                    "<script>window.x = \"<b>\";</script>"),
            "default-src 'self'; script-src 'self' 'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI=' "
            "'sha256-5THFyRVYh8652ysd/jBrYEluLfs356ftiYpaht2istQ='; img-src 'self' https:; object-src 'none'");
  // Without inline scripts, script-src keeps only its configured sources.
  EXPECT_EQ(appshell::policy_header(policy, "<p>no scripts</p>"),
            "default-src 'self'; script-src 'self'; img-src 'self' https:; object-src 'none'");
  // An empty policy yields an empty header even when the page has inline scripts.
  EXPECT_EQ(appshell::policy_header({}, "<script>alert(1)</script>"), "");
}

}  // namespace
