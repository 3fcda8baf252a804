/*
 * Checks that the shell plugin's open command passes https and mailto addresses to the desktop's
 * default handler and refuses other schemes, file paths and non-string arguments. RecordingHandler
 * writes a script, a desktop entry and a mimeapps.list into the test's own folders and points the
 * XDG variables there. The recorder is therefore the handler found, and it appends each address it
 * receives as one line of a file. The test waits for that file to reach the expected line count
 * before comparing.
 */
#include "appshell/plugins/shell.hpp"
#include "file_wait.hpp"
#include "read_file.hpp"

#include "threaded_app.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using nlohmann::json;

// A desktop handler for https that records the address it is given, installed as the default in a
// data and config folder of the test's own.
struct RecordingHandler {
  sablo::test::ThreadedApp folders;
  std::filesystem::path record = folders.data_dir() / "opened.txt";
  RecordingHandler() {
    auto apps = folders.data_dir() / "data/applications";
    std::filesystem::create_directories(apps);
    std::filesystem::create_directories(folders.data_dir() / "config");
    auto script = folders.data_dir() / "record.sh";
    // The quoted "$1" with printf writes the whole address as a single line, exactly as it was
    // passed.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " << record.string() << "\n";
    // owner_all makes the script executable, which the desktop entry's Exec line needs.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::ofstream(apps / "recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script.string()
        << " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;\n";
    std::ofstream(folders.data_dir() / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=recorder.desktop\nx-scheme-handler/http=recorder.desktop\n"
           "x-scheme-handler/mailto=recorder.desktop\n";
    setenv("XDG_DATA_HOME", (folders.data_dir() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folders.data_dir() / "config").c_str(), 1);
    // The system data search path points at a folder that is never created, so only the test's own
    // entries can be found.
    setenv("XDG_DATA_DIRS", (folders.data_dir() / "none").c_str(), 1);
  }
  // Waits until the record holds at least the given number of lines. On timeout it returns an
  // empty string so the caller's comparison fails.
  std::string opened(std::size_t lines) {
    std::string text;
    bool complete = sablo::test::wait_for_file(record, [&] {
      text = sablo::test::read_file(record);
      return std::ranges::count(text, '\n') >= static_cast<long>(lines);
    });
    return complete ? text : "";
  }
};

TEST(ShellOpen, HandsWebAndMailAddressesToTheDefaultHandlerAndRefusesTheRest) {
  RecordingHandler handler;
  sablo::test::ThreadedApp app;
  auto plugin = appshell::make_shell_plugin();
  // The address contains shell syntax. Getting it back verbatim shows it reached the handler as an
  // argument and was not expanded by a shell.
  const std::string tricky = "https://moravel.example/music/7?a=1&b=$(touch${IFS}pwned);x";
  // Each open starts the handler on its own, so the second waits for the first's line to keep the order.
  sablo::test::value_of(app.call(plugin, "open", {{"path", tricky}}));
  EXPECT_EQ(handler.opened(1), tricky + "\n");
  sablo::test::value_of(app.call(plugin, "open", {{"path", "mailto:help@moravel.example"}}));
  EXPECT_EQ(handler.opened(2), tricky + "\nmailto:help@moravel.example\n");
  for (const char* refused :
       {"file:///etc/passwd", "javascript:alert(1)", "sablo://localhost/app", "/bin/sh", "ftp://x/"}) {
    auto answer = app.call(plugin, "open", {{"path", refused}});
    EXPECT_FALSE(answer["ok"]) << refused;
  }
  // A path that is not a string is refused as well.
  EXPECT_FALSE(app.call(plugin, "open", {{"path", 3}})["ok"]);
}

}  // namespace
