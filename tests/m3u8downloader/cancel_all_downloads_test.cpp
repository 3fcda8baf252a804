// The exit's cancel of every running download. A binary of its own: once called, the downloader takes
// no more jobs for the rest of the process.
#include "m3u8downloader/commands.hpp"

#include "file_wait.hpp"
#include "http_test_server.hpp"
#include "recording_emitter.hpp"
#include "ts_packets.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <fstream>
#include <future>

namespace {

using sablo::test::Answer;
using sablo::test::HttpTestServer;
namespace fs = std::filesystem;

TEST(CancelAllDownloads, EndsEveryJobWithItsCleanUpAndRefusesLaterOnes) {
  std::string dir = (fs::temp_directory_path() / "sablo-cancel-all-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const fs::path root = dir;
  fs::create_directories(root / "tmp");
  ::setenv("TMPDIR", (root / "tmp").c_str(), 1);

  std::map<std::string, Answer> routes;
  routes["/live.m3u8"].body = "#EXTM3U\n#EXTINF:1,\na.ts\n#EXTINF:1,\nb.ts\n#EXT-X-ENDLIST\n";
  routes["/a.ts"].body = sablo::test::ts_packets("a");
  routes["/b.ts"].body = sablo::test::ts_packets("b");
  routes["/held.m3u8"].body = "#EXTM3U\n#EXTINF:1,\na.ts\n#EXTINF:1,\nheld.ts\n#EXT-X-ENDLIST\n";
  routes["/held.ts"].fault = Answer::Fault::Stall;
  HttpTestServer server(HttpTestServer::routes(routes));

  // A converter that writes part of its output, says who it is and runs until it is killed.
  const fs::path script = root / "converter";
  const fs::path pid_file = root / "converter.pid";
  std::ofstream(script) << "#!/bin/sh\nfor last; do :; done; echo partial > \"$last\"; echo $$ > '" << pid_file.string()
                        << "'\nexec sleep 60\n";
  fs::permissions(script, fs::perms::owner_all);
  const sablo::m3u8::ConverterPath converter = [&] { return std::expected<fs::path, std::string>(script); };

  sablo::test::RecordingEmitter emitter;
  auto job = [&](const std::string& playlist, const std::string& output) {
    return std::async(std::launch::async, [&, playlist, output] {
      return sablo::m3u8::process_video(emitter, converter, server.base_url() + playlist, (root / output).string(), 2);
    });
  };
  auto converting = job("/live.m3u8", "converting.mp4");
  auto fetching = job("/held.m3u8", "fetching.mp4");
  // Both jobs under way: every request made, the held one among them, and the converter running.
  ASSERT_TRUE(server.wait_for_requests(6));
  pid_t converter_pid = 0;
  ASSERT_TRUE(sablo::test::wait_for_file(pid_file, [&] {
    std::ifstream(pid_file) >> converter_pid;
    return converter_pid > 0;
  }));

  sablo::m3u8::cancel_all_downloads();
  // It returns only after each job has ended: its clean-up is done the moment it returns.
  EXPECT_EQ(::kill(converter_pid, 0), -1) << "the converter was killed and reaped";
  EXPECT_EQ(errno, ESRCH);
  EXPECT_FALSE(fs::exists(root / "converting.mp4"));
  EXPECT_FALSE(fs::exists(root / "fetching.mp4"));
  EXPECT_TRUE(fs::is_empty(root / "tmp")) << "no working folder is left";
  // The futures turn ready as the job functions return, just after their clean-up.
  EXPECT_EQ(converting.get().error(), "Download cancelled");
  EXPECT_EQ(fetching.get().error(), "Download cancelled");

  const std::size_t requests = server.requests().size();
  EXPECT_EQ(job("/live.m3u8", "later.mp4").get().error(), "Download cancelled");
  EXPECT_EQ(server.requests().size(), requests) << "a job after the exit's cancel asks for nothing";

  ::unsetenv("TMPDIR");
  fs::remove_all(root);
}

}  // namespace
