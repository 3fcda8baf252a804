/*
 * Tests `dispatch_command` over the table that `sablo::native_commands` builds from a set of
 * command bodies. They check which names the table claims, where each body runs, how arguments are
 * decoded and how results and errors come back. The Commands fixture installs bodies that only
 * record their call in `ran`, plus a few arguments, and return fixed values, so a test can check
 * both the settled result and which bodies ran, in order. Most calls go through `Commands::call`,
 * which dispatches on the shared FakeApp and then runs its spawned tasks, so inline and task
 * commands both end up settled.
 */
#include "commands/native_commands.hpp"

#include "fake_app.hpp"
#include "fake_window.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using nlohmann::json;
using sablo::testing::FakeApp;
using sablo::testing::FakeWindow;
using sablo::testing::RecordedInvoke;

// Bodies of the test's own that record what reached them.
struct Commands {
  // Log of body calls in call order, one entry each. Tests compare it whole, or check that it
  // stays empty when decoding refuses the arguments.
  std::vector<std::string> ran;
  // Filled by the process_video body from the URL, output path and seconds, so a test can check
  // the decoded values. For example, 12 becomes "12.000000" because std::to_string prints a double
  // with six decimals.
  std::string process_video_args;
  // Empty means the download_ffmpeg body succeeds; any other text is returned unchanged as its
  // error.
  std::string download_error;
  sablo::CommandTable table;
  FakeApp app;
  // Added to `app` by the constructor; its label() shows up in the set_appearance record as
  // "main".
  FakeWindow window;

  Commands() {
    sablo::NativeCommandBodies bodies;
    // Records the window it was handed along with both strings, so a test can see which window and
    // values reached it; returns success.
    bodies.set_appearance = [this](appshell::Window& w, std::string_view theme, std::string_view appearance) {
      ran.push_back("set_appearance " + w.label() + " " + std::string(theme) + " " + std::string(appearance));
      return std::expected<void, std::string>{};
    };
    // Records the call but always fails, so a test can show that a body's error comes back
    // unchanged.
    bodies.shutdown_dll = [this]() -> std::expected<void, std::string> {
      ran.push_back("shutdown_dll");
      return std::unexpected("Failed to get UnregisterCallback function");
    };
    bodies.show_file = [this](const std::string& path) { ran.push_back("show_file " + path); };
    // Returns the shape check_ffmpeg gives when nothing is installed.
    bodies.check_ffmpeg = [this](appshell::App&) {
      ran.push_back("check_ffmpeg");
      return json{{"is_available", false}, {"version", nullptr}};
    };
    bodies.download_ffmpeg = [this](appshell::App&) -> std::expected<void, std::string> {
      ran.push_back("download_ffmpeg");
      if (!download_error.empty()) return std::unexpected(download_error);
      return {};
    };
    bodies.get_m3u8_playlists = [this](const std::string& url) -> std::expected<json, std::string> {
      ran.push_back("get_m3u8_playlists " + url);
      // One playlist whose url is the input plus "/1", so the result can be traced back to this
      // body.
      return json::array({{{"bandwidth", 1}, {"resolution", nullptr}, {"url", url + "/1"}}});
    };
    bodies.process_video = [this](appshell::App& a, const std::string& url, const std::string& out,
                                  double secs) -> std::expected<void, std::string> {
      ran.push_back("process_video");
      process_video_args = url + " " + out + " " + std::to_string(secs);
      // Emits on the app handle it receives; the single emitted event is how a test sees that
      // bodies get the application.
      a.emit("download-progress", 100);
      return {};
    };
    bodies.cancel_download = [this](const std::string& path) { ran.push_back("cancel_download " + path); };
    // The table is built only after every body is set, and the bodies are moved into it.
    table = sablo::CommandTable(sablo::native_commands(std::move(bodies)));
    app.add_window(window);
  }

  // Dispatches the call and runs whatever it spawned.
  RecordedInvoke call(std::string command, json args, appshell::Window* from = nullptr) {
    // `from` is the calling window; null means no caller is known, which set_appearance refuses.
    RecordedInvoke invoke(std::move(command), std::move(args), from);
    // Every name sent through call must be one the table claims; dispatch returns false for names
    // it leaves to the shell.
    EXPECT_TRUE(dispatch_command(table, app, invoke.invoke));
    // Runs whatever task the dispatch queued, so the returned invoke is settled whether the
    // command ran inline or as a task.
    app.run_spawned();
    return invoke;
  }
};

// Names must match exactly: a different case, a trailing space, a plugin-style name, the empty
// name and an unknown name are all declined. A declined call stays unsettled and queues or runs
// nothing.
TEST(DispatchCommand, LeavesNamesOutsideTheTableToTheShell) {
  Commands commands;
  for (const char* name : {"SHOW_FILE", "Show_file", "show_file ", "plugin:window|hide", "", "credential_get"}) {
    RecordedInvoke invoke(name, json{{"path", "/x"}});
    EXPECT_FALSE(dispatch_command(commands.table, commands.app, invoke.invoke)) << name;
    EXPECT_FALSE(invoke.settled()) << name;
  }
  EXPECT_EQ(commands.app.pending_spawned(), 0U);
  EXPECT_TRUE(commands.ran.empty());
}

TEST(DispatchCommand, RunsEachCommandWhereItBelongsAndSettlesWithItsResult) {
  Commands commands;
  RecordedInvoke appearance("set_appearance", {{"theme", "dark"}, {"appearance", "mica"}}, &commands.window);
  // set_appearance runs inline, so it settles before dispatch returns, and its void result
  // resolves with null.
  ASSERT_TRUE(dispatch_command(commands.table, commands.app, appearance.invoke));
  EXPECT_TRUE(appearance.settled()) << "inline commands settle before dispatch returns";
  EXPECT_EQ(appearance.value(), nullptr);

  RecordedInvoke playlists("get_m3u8_playlists", {{"m3u8Url", "https://h.mv.localhost/m.m3u8"}});
  ASSERT_TRUE(dispatch_command(commands.table, commands.app, playlists.invoke));
  // get_m3u8_playlists is a task: it has not run until run_spawned, which reports exactly one
  // task.
  EXPECT_FALSE(playlists.settled()) << "tasks run on the worker pool, not inside dispatch";
  EXPECT_EQ(commands.app.run_spawned(), 1U);
  EXPECT_EQ(playlists.value()[0]["url"], "https://h.mv.localhost/m.m3u8/1");

  EXPECT_EQ(commands.call("check_ffmpeg", json::object()).value(),
            json::parse(R"({"is_available":false,"version":null})"));
  EXPECT_EQ(commands.call("show_file", {{"path", "/no/such/file"}}).value(), nullptr);
  EXPECT_EQ(commands.call("cancel_download", {{"path", "/not/running"}}).value(), nullptr);
  // durationSecs 12 is an integer in the JSON and reaches the body as the double 12.0.
  EXPECT_EQ(commands.call("process_video", {{"m3u8Url", "u"}, {"outputPath", "/o.mp4"}, {"durationSecs", 12}}).value(),
            nullptr);
  EXPECT_EQ(commands.process_video_args, "u /o.mp4 12.000000");
  // Only process_video emits, so exactly one event shows that the body received the app passed to
  // dispatch.
  ASSERT_EQ(commands.app.emitted().size(), 1U) << "bodies get the application handle";
  EXPECT_EQ(commands.ran,
            (std::vector<std::string>{"set_appearance main dark mica",
                                      "get_m3u8_playlists https://h.mv.localhost/m.m3u8", "check_ffmpeg",
                                      "show_file /no/such/file", "cancel_download /not/running", "process_video"}));
}

// A body's error text comes back as the invoke's error without any prefix.
TEST(DispatchCommand, PassesBodyErrorsOnUnchanged) {
  Commands commands;
  commands.download_error = "Failed to download FFmpeg: HTTP 404 Not Found";
  EXPECT_EQ(commands.call("download_ffmpeg", json::object()).error(), "Failed to download FFmpeg: HTTP 404 Not Found");
  EXPECT_EQ(commands.call("shutdown_dll", json::object()).error(), "Failed to get UnregisterCallback function");
}

// One refused call: the command, the arguments sent and the exact error text expected.
struct RefusedCase {
  std::string command;
  json args;
  std::string error;
};

// Names a case in test output; the arguments are cut to 60 characters so the oversized case stays
// readable.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.command << " " << c.args.dump().substr(0, 60); }

class RefusedArguments : public ::testing::TestWithParam<RefusedCase> {};

// Calls with a window, so only argument decoding can refuse; no body may run.
TEST_P(RefusedArguments, AreRejectedBeforeTheBodyRuns) {
  const auto& [command, args, error] = GetParam();
  Commands commands;
  EXPECT_EQ(commands.call(command, args, &commands.window).error(), error);
  EXPECT_TRUE(commands.ran.empty());
}

// Texts name the key and command first, then the decoder's reason; a missing key, a wrong type and
// null read differently. process_video given only a wrong-typed outputPath reports the missing
// m3u8Url, so m3u8Url is checked first. A single value as long as the size limit is enough to be
// refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedArguments,
    ::testing::Values(
        RefusedCase{
            "set_appearance",
            {{"appearance", "mica"}},
            "invalid args `theme` for command `set_appearance`: command set_appearance missing required key theme"},
        RefusedCase{"set_appearance",
                    {{"theme", "dark"}, {"appearance", 1}},
                    "invalid args `appearance` for command `set_appearance`: type must be string, but is number"},
        RefusedCase{"process_video",
                    {{"m3u8Url", "u"}, {"outputPath", "/o.mp4"}, {"durationSecs", "10"}},
                    "invalid args `durationSecs` for command `process_video`: type must be number, but is string"},
        RefusedCase{
            "process_video",
            {{"outputPath", 3}},
            "invalid args `m3u8Url` for command `process_video`: command process_video missing required key m3u8Url"},
        RefusedCase{"show_file",
                    {{"path", nullptr}},
                    "invalid args `path` for command `show_file`: type must be string, but is null"},
        // Arguments that are not an object decode as an empty one.
        RefusedCase{
            "cancel_download", json::array({"/o.mp4"}),
            "invalid args `path` for command `cancel_download`: command cancel_download missing required key path"},
        RefusedCase{"get_m3u8_playlists",
                    {{"m3u8Url", std::string(sablo::kMaxCommandArgsBytes, 'a')}},
                    "invalid args for command `get_m3u8_playlists`: the arguments exceed 1 MiB"}));

// With no calling window, set_appearance fails before its body runs, even with valid arguments.
TEST(DispatchCommand, RefusesSetAppearanceWithoutACallingWindow) {
  Commands commands;
  EXPECT_EQ(commands.call("set_appearance", {{"theme", "dark"}, {"appearance", "mica"}}).error(),
            "the calling window could not be determined");
  EXPECT_TRUE(commands.ran.empty());
}

// Integer and fractional durations both decode, and unread keys such as extra and url are ignored.
// check_ffmpeg treats a non-object like an empty object. That makes five body calls: three
// process_video, one download and one check.
TEST(DispatchCommand, AcceptsAnyNumberForDurationAndIgnoresArgumentsNobodyReads) {
  Commands commands;
  const auto resolved_with_null = [](const RecordedInvoke& invoke) {
    return invoke.settled() && invoke.error().empty() && invoke.value().is_null();
  };
  for (const json& duration : {json(0), json(0.5), json(7200.25)}) {
    const json args{{"m3u8Url", "u"}, {"outputPath", "/o.mp4"}, {"durationSecs", duration}, {"extra", true}};
    EXPECT_TRUE(resolved_with_null(commands.call("process_video", args))) << duration;
  }
  EXPECT_TRUE(resolved_with_null(commands.call("download_ffmpeg", json{{"url", "https://elsewhere"}})));
  EXPECT_EQ(commands.call("check_ffmpeg", json("not an object")).value()["is_available"], false);
  EXPECT_EQ(commands.ran.size(), 5U);
}

// table.add appends an entry after construction. An exception thrown by a Task body is caught and
// reported as "command <name> failed: <what()>".
TEST(DispatchCommand, TakesFurtherEntriesAndTurnsAThrowingBodyIntoAFailedCall) {
  Commands commands;
  commands.table.add({"get_credential", sablo::RunsOn::Task, [](const sablo::CommandCall&) -> sablo::CommandResult {
                        throw std::runtime_error("no secret service");
                      }});
  EXPECT_EQ(commands.call("get_credential", json::object()).error(),
            "command get_credential failed: no secret service");
}

}  // namespace
