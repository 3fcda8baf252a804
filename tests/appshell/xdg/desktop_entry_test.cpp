/*
 * Checks two pieces of desktop integration. The first is with_default_application, which rewrites
 * the text of a mimeapps list so that the scheme handler key in its Default Applications group
 * names the given entry. The second is desktop_entry_text together with exec_argument, which build
 * an entry whose Exec line must come through a real launch intact. The edit cases are table
 * driven, and each pairs an input text with the exact text expected back. The launch cases write
 * an entry into a scratch directory, hand it to GIO, and compare the arguments a recording program
 * reports with its own path and the URL.
 */
#include "appshell/desktop_entry.hpp"
#include "base/handles.hpp"
#include "recording_program.hpp"
#include "scratch_dir.hpp"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <fstream>

namespace {

using appshell::with_default_application;

// One edit case. name labels the instantiated test, before is the text handed to the edit, and
// after is the exact text expected back, byte for byte.
struct MimeappsCase {
  const char* name;
  std::string before;
  std::string after;
};

// Lets GoogleTest print a case by its name when an expectation fails.
void PrintTo(const MimeappsCase& c, std::ostream* out) { *out << c.name; }

class MimeappsEdit : public ::testing::TestWithParam<MimeappsCase> {};

TEST_P(MimeappsEdit, SetsOnlyTheSchemeKey) {
  // The expected texts show the rules kept. An absent file gains the group. The key is rewritten
  // in place inside Default Applications, even with spaces round '='. The same key in another
  // group is left alone. The key is added before the next group's blank line, or the group is
  // appended after one. Later duplicates are dropped, so only the new value remains.
  EXPECT_EQ(with_default_application(GetParam().before, "x-scheme-handler/moravel", "app.desktop"), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MimeappsEdit,
    ::testing::Values(
        MimeappsCase{"NoFile", "", "[Default Applications]\nx-scheme-handler/moravel=app.desktop;\n"},
        MimeappsCase{"ReplacesTheOldHandler",
                     "# mine\n[Added Associations]\nx-scheme-handler/moravel=old.desktop;\n\n[Default Applications]\n"
                     "text/html=firefox.desktop\nx-scheme-handler/moravel = old.desktop;\nimage/png=eog.desktop\n",
                     "# mine\n[Added Associations]\nx-scheme-handler/moravel=old.desktop;\n\n[Default Applications]\n"
                     "text/html=firefox.desktop\nx-scheme-handler/moravel=app.desktop;\nimage/png=eog.desktop\n"},
        MimeappsCase{
            "AddsToTheGroupBeforeTheNextOne",
            "[Default Applications]\ntext/html=firefox.desktop\n\n[Removed Associations]\nimage/png=x.desktop\n",
            "[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/moravel=app.desktop;\n\n"
            "[Removed Associations]\nimage/png=x.desktop\n"},
        MimeappsCase{"AppendsTheGroup", "[Added Associations]\ntext/html=firefox.desktop",
                     "[Added Associations]\ntext/html=firefox.desktop\n\n[Default Applications]\n"
                     "x-scheme-handler/moravel=app.desktop;\n"},
        MimeappsCase{"DropsLaterDuplicatesThatWouldWin",
                     "[Default Applications]\nx-scheme-handler/moravel=a.desktop\nx-scheme-handler/moravel=b.desktop\n",
                     "[Default Applications]\nx-scheme-handler/moravel=app.desktop;\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The entry is judged by a real launcher: GIO starts the program and the program reports its arguments.
class ExecQuoting : public ::testing::TestWithParam<std::string> {};

TEST_P(ExecQuoting, LauncherPassesTheProgramPathAndTheUrlUnchanged) {
  const sablo::test::ScratchDir scratch;
  const auto& dir = scratch.path();
  // The program's file name is the test parameter, so each awkward character ends up inside the
  // path the Exec line must quote; the program records the arguments it was started with where
  // wait_for_run reads them back.
  sablo::testing::RecordingProgram program(dir / "bin" / GetParam(), dir / "record");
  auto entry_file = dir / "test.desktop";
  std::ofstream(entry_file) << appshell::desktop_entry_text({"Odd \\ name", program.path().string(), "%u", {}, {}});

  base::GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(entry_file.c_str()));
  ASSERT_TRUE(info);
  // The URL holds a percent escape, a query and a dollar sign, and none of them may be decoded or
  // expanded on the way to the program.
  const char* url = "moravel://signin/a%20b?c=$d";
  // A one-element GList on the stack: data is the URL and both links are null, so nothing has to
  // be freed; the const_cast only fits the field's type.
  GList uris{const_cast<char*>(url), nullptr, nullptr};
  GError* error = nullptr;
  ASSERT_TRUE(g_app_info_launch_uris(G_APP_INFO(info.get()), &uris, nullptr, &error)) << error->message;

  auto args = program.wait_for_run();
  ASSERT_TRUE(args);
  // Passing means the program saw exactly two arguments, its path and the untouched URL, so the
  // quoting written into Exec is undone exactly by GIO's parser.
  EXPECT_EQ(*args, (std::vector<std::string>{program.path().string(), url}));
}

// GIO looks for the program under its unexpanded name, so a launch cannot show this one: a literal percent
// sign is doubled, as the format asks, and the launcher turns it back.
TEST(ExecQuotingText, DoublesPercentSigns) { EXPECT_EQ(appshell::exec_argument("/opt/100%u"), "\"/opt/100%%u\""); }

// Each name carries a character that desktop-entry quoting must escape, that a shell would treat
// specially, or that is not ASCII.
INSTANTIATE_TEST_SUITE_P(Paths, ExecQuoting,
                         ::testing::Values("plain", "with space", "double\"quote", "single'quote", "dollar$HOME",
                                           "back`tick`", "back\\slash", "new\nline", "tab\there", "ünïcödé",
                                           "semi;colon=equals#hash"));

}  // namespace
