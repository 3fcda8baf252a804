/*
 * Exercises the store plugin, whose load command opens a named JSON file in the app's data folder
 * and answers a resource id that the reader and writer commands use. Loads of one name share
 * content, and names that would leave the folder are refused. Files that do not parse are reported
 * and left untouched, while FIFOs and links are refused without blocking. Saves are compact and
 * run in call order, and write_file_atomically leaves a parseable file even when its writer is
 * killed.
 */
#include "appshell/plugins/store.hpp"
#include "read_file.hpp"

#include "appshell/atomic_file.hpp"
#include "threaded_app.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace {

using nlohmann::json;
using sablo::test::ThreadedApp;
using sablo::test::value_of;

using sablo::test::read_file;

struct StoreTest : ::testing::Test {
  ThreadedApp app;
  appshell::Plugin plugin = appshell::make_store_plugin();
  // Installing in SetUp gives each test a fresh plugin on a fresh app and data folder.
  void SetUp() override { app.install(plugin); }
  json call(const std::string& command, json args = json::object()) {
    return app.call(plugin, command, std::move(args));
  }
  json ok(const std::string& command, json args = json::object()) { return value_of(call(command, std::move(args))); }
};

TEST_F(StoreTest, RoundTripThroughTheFileAndEveryReader) {
  // With autoSave off, the file changes only at the explicit save below.
  auto rid = ok("load", {{"path", "settings.json"}, {"options", {{"autoSave", false}}}});
  ASSERT_TRUE(rid.is_number_unsigned());
  // get answers a pair of value and found: a missing key gives [null, false].
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "storage"}}), json::array({nullptr, false}));
  ok("set", {{"rid", rid}, {"key", "storage"}, {"value", "{\"json\":\"x\"}"}});
  ok("set", {{"rid", rid}, {"key", "n"}, {"value", 2}});
  ok("save", {{"rid", rid}});
  EXPECT_EQ(json::parse(read_file(app.data_dir() / "settings.json")),
            json({{"storage", "{\"json\":\"x\"}"}, {"n", 2}}));

  // delete answers whether the key was present, so the second delete of "n" gives false.
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "n"}}), true);
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "n"}}), false);
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "n"}}), false);
  EXPECT_EQ(ok("length", {{"rid", rid}}), 1);
  // reload replaces the in-memory content with the file's, which brings back "n" after it was
  // deleted only in memory.
  ok("reload", {{"rid", rid}});  // the saved file still has "n"
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "n"}}), json::array({2, true}));
  // Keys come back sorted, "n" before "storage", and values and entries follow that same order.
  EXPECT_EQ(ok("keys", {{"rid", rid}}), json::array({"n", "storage"}));
  EXPECT_EQ(ok("values", {{"rid", rid}}), json::array({2, "{\"json\":\"x\"}"}));
  EXPECT_EQ(ok("entries", {{"rid", rid}}),
            json::array({json::array({"n", 2}), json::array({"storage", "{\"json\":\"x\"}"})}));
  ok("clear", {{"rid", rid}});
  EXPECT_EQ(ok("length", {{"rid", rid}}), 0);
}

TEST_F(StoreTest, OneNameSharesItsContentEvenAfterTheNumberIsClosed) {
  auto first = ok("load", {{"path", "relay.json"}});
  // Loading the same name again answers the same id. get_store looks an id up by name and answers
  // null for a name never loaded.
  EXPECT_EQ(ok("load", {{"path", "relay.json"}}), first);
  EXPECT_EQ(ok("get_store", {{"path", "relay.json"}}), first);
  EXPECT_EQ(ok("get_store", {{"path", "other.json"}}), nullptr);
  ok("set", {{"rid", first}, {"key", "k"}, {"value", true}});
  // The id is closed through the resource table directly. The content stays under the name, so a
  // new load gets a new id with the same data and the old id is refused.
  ASSERT_TRUE(app.resources().close(first.get<appshell::ResourceTable::Id>()));
  auto again = ok("load", {{"path", "relay.json"}});
  EXPECT_NE(again, first);
  EXPECT_EQ(ok("get", {{"rid", again}, {"key", "k"}}), json::array({true, true}));
  EXPECT_FALSE(call("get", {{"rid", first}, {"key", "k"}})["ok"]);
}

TEST_F(StoreTest, NamesThatLeaveTheFolderAreRefused) {
  // The list includes a backslash and a 3-byte name with an embedded NUL, alongside the dot and
  // path forms.
  for (const std::string& name : std::vector<std::string>{"../escape.json", "/tmp/abs.json", "a/b.json", "..", ".", "",
                                                          "a\\b.json", std::string("a\0b", 3)}) {
    auto answer = call("load", {{"path", name}});
    EXPECT_FALSE(answer["ok"]) << name;
    EXPECT_EQ(answer["error"], "invalid store name: " + name);
  }
  EXPECT_FALSE(call("load", {{"path", 5}})["ok"]);
  EXPECT_FALSE(std::filesystem::exists(app.data_dir().parent_path() / "escape.json"));
}

TEST_F(StoreTest, AFileThatDoesNotParseIsReportedAndKept) {
  // Nesting 100000 deep has to be reported as too deep, as the third case expects.
  const std::string nested = std::string(100'000, '[') + std::string(100'000, ']');
  const std::pair<std::string, std::string> cases[] = {
      {"{\"token\": \"abc\"", "not JSON the program can read (at byte 16)"},
      {"[1, 2]", "not a JSON object"},
      {R"({"deep":)" + nested + "}", "not JSON the program can read (nested too deeply)"},
  };
  for (const auto& [bytes, reason] : cases) {
    std::ofstream(app.data_dir() / "store.json", std::ios::binary) << bytes;
    auto answer = call("load", {{"path", "store.json"}});
    EXPECT_FALSE(answer["ok"]);
    EXPECT_EQ(answer["error"],
              "failed to parse store file " + (app.data_dir() / "store.json").string() + ": " + reason);
    // The file's bytes are unchanged after the failed load.
    EXPECT_EQ(read_file(app.data_dir() / "store.json"), bytes);
  }
  // A reload that finds the file broken keeps what the store holds.
  auto rid = ok("load", {{"path", "relay.json"}});
  ok("set", {{"rid", rid}, {"key", "tabs"}, {"value", 3}});
  std::ofstream(app.data_dir() / "relay.json", std::ios::binary) << "{broken";
  // A failed reload leaves tabs at 3 in the store.
  EXPECT_FALSE(call("reload", {{"rid", rid}})["ok"]);
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "tabs"}}), json::array({3, true}));
}

// Anyone who can write to the folder can plant these; loading must neither wait on nor follow them.
TEST_F(StoreTest, AFifoOrALinkInTheFolderIsAnUnreadableFileAtOnce) {
  const auto fifo = app.data_dir() / "fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(app.data_dir() / "target.json", std::ios::binary) << R"({"planted":true})";
  std::filesystem::create_symlink(app.data_dir() / "target.json", app.data_dir() / "link.json");
  for (const std::string name : {"fifo.json", "link.json"}) {
    // Loading asynchronously with a ten-second wait turns a load that blocks on the FIFO into a
    // failure instead of a hung test.
    auto answer = app.call_async(plugin, "load", {{"path", name}});
    if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Lets a load that waits for a writer go, so that the test ends.
      ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
      FAIL() << "loading " << name << " waited";
    }
    EXPECT_EQ(answer.get()["error"],
              "failed to read store file " + (app.data_dir() / name).string() + ": not a regular file");
  }
}

// Written indented, a value nested n deep took n squared spaces.
TEST_F(StoreTest, SavesCompactlyAndLoadsAFileWrittenIndented) {
  json nested = json::array();
  // Builds an array nested 100 levels deep.
  for (int i = 0; i < 100; ++i) nested = json::array({nested});
  // The file is written with two-space indentation, and the load must still accept it.
  std::ofstream(app.data_dir() / "settings.json", std::ios::binary) << json({{"theme", "dark"}, {"n", 1}}).dump(2);
  auto rid = ok("load", {{"path", "settings.json"}});
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "theme"}}), json::array({"dark", true}));
  ok("set", {{"rid", rid}, {"key", "nested"}, {"value", nested}});
  ok("save", {{"rid", rid}});
  // The saved file equals dump() with no indent, so the save is compact.
  EXPECT_EQ(read_file(app.data_dir() / "settings.json"),
            json({{"theme", "dark"}, {"n", 1}, {"nested", nested}}).dump());
}

TEST_F(StoreTest, SavesRunInCallOrderAndTheFileEndsWithTheLast) {
  auto rid = ok("load", {{"path", "player-store.json"}});
  std::vector<std::future<json>> saves;
  // Each set is answered before its save is queued. With saves running in call order, the last one
  // writes i = 29.
  for (int i = 0; i < 30; ++i) {
    ok("set", {{"rid", rid}, {"key", "i"}, {"value", i}});
    saves.push_back(app.call_async(plugin, "save", {{"rid", rid}}));
  }
  for (auto& save : saves) value_of(save.get());
  EXPECT_EQ(json::parse(read_file(app.data_dir() / "player-store.json")), json({{"i", 29}}));
  // Only the store file remains, so no save left its temporary file behind.
  for (const auto& entry : std::filesystem::directory_iterator(app.data_dir()))
    EXPECT_EQ(entry.path().filename(), "player-store.json") << "no temporary file is left";
}

// In each round a forked child writes large and small contents in a loop and is killed at a random
// moment up to 20 ms in. The file must still parse as a JSON object afterwards. The fixed seed
// makes the sequence of delays repeatable.
TEST(AtomicWrite, AWriterKilledMidSaveNeverLeavesABrokenFile) {
  ThreadedApp app;
  auto path = app.data_dir() / "settings.json";
  std::string small = json({{"storage", "small"}}).dump();
  ASSERT_TRUE(appshell::write_file_atomically(path, small).has_value());
  // The 4 MiB value makes each write long enough that many kills land partway through it.
  std::string large = json({{"storage", std::string(4 << 20, 'x')}}).dump();
  std::mt19937 random(7);
  for (int round = 0; round < 15; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {
        (void)appshell::write_file_atomically(path, large);
        (void)appshell::write_file_atomically(path, small);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // With exceptions off, bad input yields a discarded value, which fails the is_object check.
    auto content = json::parse(read_file(path), nullptr, false);
    ASSERT_TRUE(content.is_object()) << "round " << round;
  }
}

}  // namespace
