// The built library against fake MPRIS players on a session bus of the test's own.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "host_probe_runner.hpp"
#include "loaded_library.hpp"
#include "player_process.hpp"
#include "reports.hpp"

namespace cantabel::testing {
namespace {

// A short tick keeps each unregister short; set before the library reads it at its first registration.
[[maybe_unused]] const bool kTiming =
    (::setenv("CANTABEL_TICK_MS", "50", 1), ::setenv("CANTABEL_DEBOUNCE_MS", "20", 1), true);

using namespace std::string_view_literals;
// The sv literal keeps the embedded zero bytes, which a plain C string would cut off. The first
// test expects this header's base64 text as its cover, so the two must change together.
constexpr std::string_view kPng = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv;

// Makes a fresh directory under the system temporary path for one fixture. When destroyed, it
// removes that directory together with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cantabel-test-XXXXXX").string();
    // mkdtemp fills in the six X characters in place, which is why pattern must be writable. On
    // failure path_ stays empty and the destructor removes nothing.
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload reports a failure through `ignored` instead of throwing out of the
    // destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  [[nodiscard]] std::string file(const std::string& name, std::string_view content) const {
    const std::string path = path_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
    return path;
  }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class MprisTest : public ::testing::Test {
 protected:
  // Reports is process-wide, so each test starts from an empty list and its waits cannot match a
  // report left by an earlier test.
  void SetUp() override { Reports::clear(); }
  // Stops calls into Reports::record after the test body. Tests that never registered a callback
  // also reach this call.
  void TearDown() override { library_.unregister_callback(); }

  // The records of the latest report that has a record named `name`.
  nlohmann::json wait_for_record(const std::string& name) {
    // dump quotes and escapes the name the way the library's JSON does, so a title such as Song
    // "One" is searched for as its escaped text.
    const std::string report = Reports::wait_for_text("\"name\":" + nlohmann::json(name).dump());
    // An empty string means the one-minute default wait ran out.
    if (report.empty()) return nullptr;
    // The search text could also match inside another member, so the record is chosen by comparing
    // its name member exactly. The result is null if none matches.
    for (const auto& record : nlohmann::json::parse(report)) {
      if (record["name"] == name) return record;
    }
    return nullptr;
  }

  LoadedLibrary library_{CANTABEL_LIBRARY};
  TempDir dir_;
};

TEST_F(MprisTest, TheFirstReportIsTheArrayOfThePlayersRecords) {
  const std::string art = dir_.file("cover.png", kPng);
  // Every property is set before the callback is registered, so the very first report must already
  // carry all of them.
  PlayerProcess player(MPRIS_PLAYER, "alpha");
  player.command("title Song \"One\"");
  player.command("artist Band");
  player.command("length 215999999");
  player.command("position 12500000");
  player.command("status Playing");
  player.command("art file://" + art);
  library_.register_callback(&Reports::record);
  ASSERT_TRUE(Reports::wait_for(1));
  // Lengths are in microseconds and are truncated to whole seconds: 215999999 gives 215 and
  // 12500000 gives 12. The keys appear in alphabetical order, and the quotes in the title come
  // back escaped.
  EXPECT_EQ(Reports::all()[0], R"([{"app":"alpha","artist":"Band","cover":"iVBORw0KGgoAAAANSUhEUg==","duration":215,)"
                               R"("isPlaying":true,"name":"Song \"One\"","position":12}])");

  // A change made after registration must produce a later report, which is found by its new title.
  player.command("title Another");
  EXPECT_FALSE(wait_for_record("Another").is_null()) << "a title change reaches the callback";
}

TEST_F(MprisTest, ReportsPlayersInNameOrderAndDropsOneThatQuits) {
  // Started first but named after alpha, so the order of the records cannot come from start order.
  PlayerProcess beta(MPRIS_PLAYER, "beta.instance4242");
  beta.command("title B");
  PlayerProcess alpha(MPRIS_PLAYER, "alpha");
  alpha.command("title A");
  library_.register_callback(&Reports::record);
  // Both titles are set before registration. A report containing B is taken as the report that
  // lists both players.
  const std::string both = Reports::wait_for_text(R"("name":"B")");
  ASSERT_FALSE(both.empty());
  const auto records = nlohmann::json::parse(both);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["app"], "alpha");
  EXPECT_EQ(records[1]["app"], "beta") << "the instance number is not part of the id";

  // Once alpha's process has ended, the title change on beta gives the library a reason to send
  // another report.
  alpha.quit();
  beta.command("title B again");
  // The player's departure reaches the library on its own, so a report or two may still carry it.
  const std::string after = Reports::wait_for_report([](const std::string& report) {
    return report.find(R"("name":"B again")") != std::string::npos &&
           report.find(R"("app":"alpha")") == std::string::npos;
  });
  ASSERT_FALSE(after.empty()) << "the player that quit is dropped";
  EXPECT_EQ(nlohmann::json::parse(after).size(), 1u);
}

TEST_F(MprisTest, APlayerIsOneSessionPerProcessUnderItsBareName) {
  PlayerProcess vlc(MPRIS_PLAYER, "vlc.instance4242");
  vlc.command("also vlc");
  vlc.command("title V");
  // Its name sorts between the first one's two names, so that the first one's names are not neighbours.
  PlayerProcess second_vlc(MPRIS_PLAYER, "vlc.instance300");
  second_vlc.command("title W");
  PlayerProcess firefox(MPRIS_PLAYER, "firefox.instance_1_379");
  firefox.command("title F");
  library_.register_callback(&Reports::record);
  const auto all_three = [](const std::string& report) {
    return report.find(R"("name":"F")") != std::string::npos && report.find(R"("name":"W")") != std::string::npos;
  };
  const std::string report = Reports::wait_for_report(all_three);
  ASSERT_FALSE(report.empty());
  const auto records = nlohmann::json::parse(report);
  ASSERT_EQ(records.size(), 3u) << "the process owning two names is one session: " << report;
  EXPECT_EQ(records[0]["app"], "firefox");
  EXPECT_EQ(records[1]["app"], "vlc");
  EXPECT_EQ(records[1]["name"], "V");
  EXPECT_EQ(records[2]["app"], "vlc") << "another process with the same app id is a session of its own";
  EXPECT_EQ(records[2]["name"], "W");

  vlc.command("title V again");
  // The second wait takes the latest report with the new title. It checks that the process owning
  // two names still counts once, not once per name.
  const auto changed = wait_for_record("V again");
  EXPECT_FALSE(changed.is_null()) << "the session's changes still reach the callback";
  EXPECT_EQ(nlohmann::json::parse(Reports::wait_for_text(R"("name":"V again")")).size(), 3u);
}

TEST_F(MprisTest, GetNowPlayingWorksWithoutARegistration) {
  // Before any player exists, the call answers with this sentence instead of a JSON array.
  EXPECT_STREQ(library_.get_now_playing(), "No media session found.");
  PlayerProcess player(MPRIS_PLAYER, "solo");
  player.command("title Now");
  player.command("status Paused");
  // No art was set, so the cover member is absent altogether. The missing artist gives "", the
  // missing length gives 0, and Paused gives isPlaying false.
  EXPECT_STREQ(library_.get_now_playing(),
               R"([{"app":"solo","artist":"","duration":0,"isPlaying":false,"name":"Now","position":0}])");
}

TEST_F(MprisTest, BadArtAndMissingPropertiesGiveFallbacks) {
  const std::string fifo = dir_.path() + "/fifo";
  // The FIFO round passes only if reading the art does not wait for a writer that never comes.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = dir_.file("huge.png", kPng);
  // 10'485'761 bytes is one byte past 10'485'760. The file keeps its image header at the start and
  // is zero-filled after it.
  ASSERT_EQ(::truncate(huge.c_str(), 10'485'761), 0);
  const std::string html = dir_.file("page.png", "<html><script>");
  // Starts with the letters BM, as a bitmap does, yet the round below expects it to be rejected.
  const std::string note = dir_.file("note.bmp", "BM is where this note starts, long past any header.\n");
  PlayerProcess player(MPRIS_PLAYER, "odd");
  PlayerProcess silent(MPRIS_PLAYER, "silent");
  // no-metadata leaves this player nothing to report; the last check of the test relies on that.
  silent.command("no-metadata");
  library_.register_callback(&Reports::record);

  const std::pair<const char*, std::string> arts[] = {
      {"a FIFO", "file://" + fifo},
      {"a device", "file:///dev/zero"},
      {"a folder", "file://" + dir_.path()},
      {"a file over the limit", "file://" + huge},
      {"not an image", "file://" + html},
      {"text that starts as a bitmap does", "file://" + note},
      {"a missing file", "file://" + dir_.path() + "/none.png"},
      {"plain http", "http://127.0.0.1:9/cover.png"},
      {"a broken data URI", "data:image/png;base64"},
  };
  // Each round sets the art first and then a fresh title. The player handles commands in order, so
  // the report carrying that title was built after the art changed.
  int round = 0;
  for (const auto& [what, url] : arts) {
    SCOPED_TRACE(what);
    player.command("art " + url);
    const std::string title = "round " + std::to_string(++round);
    player.command("title " + title);
    const auto record = wait_for_record(title);
    ASSERT_FALSE(record.is_null());
    // A rejected cover is an empty string. This differs from the absent member seen when no art is
    // set at all.
    EXPECT_EQ(record["cover"], "");
  }

  // A bitmap that a real encoder wrote passes.
  const std::string bitmap = dir_.path() + "/real.bmp";
  // The frame is written by ffmpeg, which must be on the path. Only the prefix of the cover is
  // checked, because the rest depends on the encoder's output.
  ASSERT_EQ(std::system(("ffmpeg -loglevel error -f lavfi -i color=c=red:s=3x2 -frames:v 1 -y " + bitmap).c_str()), 0);
  player.command("art file://" + bitmap);
  player.command("title bitmap");
  const auto with_bitmap = wait_for_record("bitmap");
  ASSERT_FALSE(with_bitmap.is_null());
  EXPECT_TRUE(with_bitmap["cover"].get<std::string>().starts_with("Qk")) << with_bitmap["cover"];

  // The base64 payload of a data URI becomes the cover unchanged.
  player.command("art data:image/gif;base64,R0lGODlh");
  player.command("no-position");
  player.command("length 90000000");
  player.command("title data");
  const auto record = wait_for_record("data");
  ASSERT_FALSE(record.is_null());
  EXPECT_EQ(record["cover"], "R0lGODlh");
  // A length of 90000000 µs (90 s) is still reported as 0, because without a Position the duration
  // and the position fall back together.
  EXPECT_EQ(record["duration"], 0) << "no Position: the timeline cannot be read";
  EXPECT_EQ(record["position"], 0);
  // The latest report with this title lists every player that was seen, so the absence of the
  // silent player is checked against it.
  const std::string report = Reports::wait_for_text(R"("name":"data")");
  EXPECT_EQ(report.find("silent"), std::string::npos) << "a player without metadata gives no record";
}

// A loopback TCP listener that counts connections and closes each at once.
class CountingListener {
 public:
  CountingListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is zero from value-initialisation, so bind picks a free port, which getsockname
    // then reads back.
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(fd_, 8);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd ready{fd_, POLLIN, 0};
        // The 20 ms poll timeout bounds how long the loop takes to notice stop_.
        if (::poll(&ready, 1, 20) == 1) {
          const int client = ::accept(fd_, nullptr, nullptr);
          // The connection is closed at once, so every TLS handshake fails and each fetch attempt
          // counts as exactly one connection.
          ++connections_;
          ::close(client);
        }
      }
    });
  }
  ~CountingListener() {
    stop_ = true;
    // Joining before closing fd_ keeps the thread from polling a closed descriptor.
    thread_.join();
    ::close(fd_);
  }
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] int connections() const { return connections_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_ = false;
  // Atomic because the test thread reads the count while the accept thread increments it.
  std::atomic<int> connections_ = 0;
  std::thread thread_;
};

TEST_F(MprisTest, AnHttpsCoverIsAskedForOncePerUrlAndNotEveryReport) {
  CountingListener server;  // no TLS server: every fetch fails
  PlayerProcess player(MPRIS_PLAYER, "remote");
  player.command("art https://127.0.0.1:" + std::to_string(server.port()) + "/cover.png");
  player.command("title Remote");
  library_.register_callback(&Reports::record);
  const auto record = wait_for_record("Remote");
  ASSERT_FALSE(record.is_null());
  EXPECT_EQ(record["cover"], "");
  // Waits for five more reports after the first. If every report fetched again, the listener would
  // count at least six connections instead of one.
  ASSERT_TRUE(Reports::wait_for(Reports::count() + 5));
  EXPECT_EQ(server.connections(), 1);
}

// Each entry of /proc/self/task is one thread of this process. Names starting with '.' are the
// directory's own "." and ".." links, which are skipped.
int ThreadCount() {
  int count = 0;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.';
    ::closedir(tasks);
  }
  return count;
}

TEST(MprisCycles, LoadRegisterUnregisterUnloadAHundredTimes) {
  PlayerProcess player(MPRIS_PLAYER, "cycles");
  player.command("title Cycle");
  // The fixed seed 7 gives the same delays of 0 to 120 ms on every run. With the 50 ms tick, only
  // the longer cycles stay registered long enough to report.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> delay_ms(0, 120);
  int threads_after_first = 0;
  for (int cycle = 0; cycle < 100; ++cycle) {
    {
      LoadedLibrary library(CANTABEL_LIBRARY);
      library.register_callback(&Reports::record);
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
      library.unregister_callback();
    }
    // Runs after the inner block has destroyed the LoadedLibrary, so a failure names the exact
    // cycle that left the library mapped.
    ASSERT_FALSE(LoadedLibrary::is_mapped(CANTABEL_LIBRARY)) << "cycle " << cycle;
    // The first cycle may leave GLib's own D-Bus worker thread, which lives as long as the process.
    if (cycle == 0) threads_after_first = ThreadCount();
  }
  // Later cycles must not add any thread beyond the count taken after the first cycle.
  EXPECT_EQ(ThreadCount(), threads_after_first);
  EXPECT_GT(Reports::count(), 0u) << "the longer cycles reported";
}

TEST(MprisProcess, EndsNormallyWhileACallbackIsRegistered) {
  PlayerProcess player(MPRIS_PLAYER, "exiting");
  player.command("title Bye");
  // The probe exits with a callback still registered. It runs in a process of its own, so its exit
  // cannot take the test binary down.
  const ProgramResult result = RunHostProbe("exit-registered");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.ends_with("reported\n")) << result.out;
}

TEST(MprisProcess, WithoutASessionBusWritesOneErrorLineAndUnregistersCleanly) {
  // Overriding the session bus address with a path that does not exist makes connecting fail.
  const ProgramResult result = RunHostProbe("no-bus", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "unloaded\n");
  EXPECT_TRUE(result.err.starts_with("[Error] RegisterCallback::<lambda_1>::operator ()::")) << result.err;
  EXPECT_NE(result.err.find(" - Failed to initialize session manager: "), std::string::npos) << result.err;
  // Exactly one newline means the failure is logged as a single line.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

}  // namespace
}  // namespace cantabel::testing
