/*
 * Exercises process_video end to end against a local HTTP test server: the playlist fetch, the
 * chunked segment downloads, the progress events, the converter's command line and exit handling,
 * and cancellation by output path. Each ProcessVideo test gets a fresh root made in SetUp, with
 * TMPDIR pointing at its tmp folder, so TearDown can check that the job's download folder was
 * removed. The converter is a shell script written per test, or the real ffmpeg in RealStream,
 * which builds an HLS stream once per suite. Tests that cancel run the job on another thread
 * through start and then wait on its future.
 */
#include "m3u8downloader/commands.hpp"
#include "read_file.hpp"

#include "file_wait.hpp"
#include "http_test_server.hpp"
#include "recording_emitter.hpp"
#include "ts_packets.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <fstream>
#include <future>

namespace {

using namespace std::chrono_literals;
using sablo::m3u8::cancel_download;
using sablo::m3u8::ConverterPath;
using sablo::m3u8::process_video;
using sablo::test::Answer;
using sablo::test::HttpTestServer;
using sablo::test::RecordedRequest;
using sablo::test::RecordingEmitter;
namespace fs = std::filesystem;

using sablo::test::read_file;

// Only the body is set; the status and fault keep their defaults, and tests change them afterwards
// when they need an error reply.
Answer ok(std::string body) {
  Answer a;
  a.body = std::move(body);
  return a;
}

// A media playlist of `count` tiny segments; the first one is listed twice.
std::map<std::string, Answer> synthetic_stream(int count) {
  std::map<std::string, Answer> routes;
  std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
  for (int i = 0; i < count; ++i) {
    std::string name = "seg" + std::to_string(i) + ".ts";
    playlist += "#EXTINF:1.0,\n" + name + "\n";
    routes["/media/" + name] = ok(sablo::test::ts_packets("segment " + std::to_string(i)));
  }
  // With count 0 nothing is repeated, so the playlist holds only the header and the end tag.
  if (count > 0) playlist += "#EXTINF:1.0,\nseg0.ts\n";
  playlist += "#EXT-X-ENDLIST\n";
  // The route key includes the query string, so a fetch only matches if the downloader requests
  // the URL with its query intact.
  routes["/media/index.m3u8?token=1"] = ok(playlist);
  return routes;
}

class ProcessVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, which is why it is given dir.data() and dir is then
    // used as the root.
    std::string dir = (fs::temp_directory_path() / "sablo-process-video-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    root_ = dir;
    // TMPDIR is pointed at root_/tmp on the next line, so the job's download folder is created
    // there and TearDown can see whether it was removed.
    fs::create_directories(root_ / "tmp");
    fs::create_directories(root_ / "out");
    ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    output_ = (root_ / "out" / "video.mp4").string();
  }

  void TearDown() override {
    // No download folder is left behind, whatever the job did.
    if (fs::exists(root_ / "tmp")) {
      EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
    }
    ::unsetenv("TMPDIR");
    fs::remove_all(root_);
  }

  // A converter stand-in: a shell script given its body.
  ConverterPath fake_converter(const std::string& body) {
    // The counter gives each script its own file, so a test can make several converters without
    // overwriting one it already handed out.
    fs::path script = root_ / ("converter" + std::to_string(++scripts_));
    // The ofstream is a temporary, so the script is flushed and closed at the end of this
    // statement, before the permissions change and before anything runs it.
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(script, fs::perms::owner_all);
    return [script] { return std::expected<fs::path, std::string>(script); };
  }

  // duration is the video length in seconds that the converter's out_time_ms values are scaled
  // against; 100 makes 50000000 microseconds count as half.
  std::expected<void, std::string> run(const HttpTestServer& server, const ConverterPath& converter,
                                       double duration = 100, const std::string& path = "/media/index.m3u8?token=1") {
    return process_video(emitter_, converter, server.base_url() + path, output_, duration);
  }

  std::future<std::expected<void, std::string>> start(const HttpTestServer& server, const ConverterPath& converter) {
    // The lambda captures the server and the fixture by reference, so the server must outlive the
    // future; each test declares the server before the job, so the future is destroyed first.
    return std::async(std::launch::async, [&, converter] { return run(server, converter); });
  }

  fs::path root_;
  std::string output_;
  RecordingEmitter emitter_;
  int scripts_ = 0;
};

TEST_F(ProcessVideo, KnownPlaylistGivesTheExactProgressAndTheConverterCommandLine) {
  HttpTestServer server(HttpTestServer::routes(synthetic_stream(10)));
  fs::path record = root_ / "record";
  // The script records its working directory and its arguments, copies seg3.ts by a relative name
  // to prove it runs inside the download folder, prints progress lines including malformed ones,
  // writes to stderr, and exits 7 only if it can read a line from its stdin.
  auto converter =
      fake_converter("pwd > '" + record.string() + ".cwd'\n" + "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                     record.string() + ".args'\n" + "cp seg3.ts '" + record.string() + ".seg3'\n" +
                     "echo out_time_ms=N/A; echo out_time_ms=50000000; echo 'out_time_ms= 1';"
                     " echo out_time_ms=50000000; echo progress=end\n"
                     "echo 'some diagnostics' >&2; read line && exit 7; exit 0");
  // Everything process_video prints to stdout is captured so its log lines can be checked below.
  testing::internal::CaptureStdout();
  auto result = run(server, converter);
  std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(result.has_value()) << result.error();

  // 1 is emitted before any segment, then one value per segment for 10 segments, then 94 for each
  // out_time_ms=50000000 (50 s of 100), nothing for N/A or for the value with a leading space, and
  // 100 at the end.
  EXPECT_EQ(emitter_.progress(), (std::vector<int>{1, 9, 18, 27, 36, 45, 54, 62, 72, 81, 89, 94, 94, 100}));
  // The repeated line is fetched once.
  EXPECT_EQ(server.requests().size(), 11u);
  // 11 requests are the playlist plus 10 distinct segments; the playlist is requested first.
  EXPECT_EQ(server.requests()[0].target, "/media/index.m3u8?token=1");

  std::string cwd = read_file(record.string() + ".cwd");
  ASSERT_TRUE(cwd.starts_with((root_ / "tmp" / "sablo-download-").string())) << cwd;
  // pwd ends its output with a newline, which is cut off to get the folder path.
  std::string folder = cwd.substr(0, cwd.size() - 1);
  // The converter reads the local playlist.m3u8 inside the download folder, limited to the file
  // and pipe protocols, copies the streams, and reports progress on its stdout.
  EXPECT_EQ(read_file(record.string() + ".args"), "-protocol_whitelist\nfile,pipe\n-i\n" + folder +
                                                      "/playlist.m3u8\n-c\ncopy\n-bsf:a\naac_adtstoasc\n"
                                                      "-progress\npipe:1\n-y\n" +
                                                      output_ + "\n");
  EXPECT_EQ(read_file(record.string() + ".seg3"), sablo::test::ts_packets("segment 3"));

  // Each line is looked for anywhere in the log, so only their presence is checked, not their
  // order.
  const std::vector<std::string> lines = {
      "Starting download process\n",
      "M3U8 URL: " + server.base_url() + "/media/index.m3u8?token=1\n",
      "Output path: " + output_ + "\n",
      "Temp dir: " + folder + "\n",
      "Original m3u8 content:\n#EXTM3U\n",
      "Found 10 unique TS files\n",
      "Writing playlist to " + folder + "/playlist.m3u8\nPlaylist content:\n#EXTM3U\n",
      "Starting FFmpeg process\n",
      "FFmpeg stdout: out_time_ms=N/A\n",
      "FFmpeg stdout: out_time_ms= 1\n",
      "FFmpeg stderr: some diagnostics\n",
      "FFmpeg process exited with status: exit code: 0\n",
      "Downloading " + server.base_url() + "/media/seg3.ts -> seg3.ts\n",
      "Saving to " + folder + "/seg3.ts\n"};
  for (const auto& line : lines) {
    EXPECT_NE(printed.find(line), std::string::npos) << line;
  }
  std::string adding = "Adding TS file: " + server.base_url() + "/media/seg0.ts -> seg0.ts\n";
  // Searching again just after the first match finds a second "Adding" line for seg0, so the
  // duplicate is logged even though it is fetched once.
  EXPECT_NE(printed.find(adding, printed.find(adding) + 1), std::string::npos) << "repeats are printed too";
}

TEST_F(ProcessVideo, SegmentsRunTwentyAtATimeInChunks) {
  // 45 segments make two full chunks of 20 and a last one of 5.
  constexpr int count = 45;
  auto routes = synthetic_stream(count);
  std::mutex m;
  std::condition_variable arrived;
  int arrivals = 0, active = 0, peak = 0;
  std::vector<int> active_at_start;
  // Each segment answer waits until its whole chunk has arrived, so the check does not depend on timing.
  HttpTestServer server([&](const RecordedRequest& r) {
    auto it = routes.find(r.target);
    // The playlist request passes straight through; only segment requests are held.
    if (r.target.find("seg") == std::string::npos) return it->second;
    std::unique_lock lock(m);
    // The chunk is worked out before arrivals is incremented, so requests 0 to 19 wait for 20
    // arrivals, 20 to 39 for 40, and 40 to 44 for min(45, 60) = 45.
    int chunk = arrivals / 20;
    int chunk_end = std::min(count, (chunk + 1) * 20);
    active_at_start.push_back(active);
    ++arrivals;
    peak = std::max(peak, ++active);
    arrived.notify_all();
    // The 60 s limit keeps a wrong downloader from hanging the test forever; a correct one
    // releases every request as soon as its chunk is complete.
    arrived.wait_for(lock, 60s, [&] { return arrivals >= chunk_end; });
    --active;
    return it->second;
  });
  auto result = run(server, fake_converter("exit 0"));
  ASSERT_TRUE(result.has_value()) << result.error();
  // A peak of 20 shows a whole chunk was in flight at once and no more than that.
  EXPECT_EQ(peak, 20);
  // A chunk starts only when the one before has been joined.
  ASSERT_EQ(active_at_start.size(), 45u);
  // active_at_start[20] is the 21st arrival; 0 there means every request of the first chunk had
  // returned before the second chunk began.
  EXPECT_EQ(active_at_start[20], 0);
  EXPECT_EQ(active_at_start[40], 0);
  // One 1 at the start, one value per segment and the final 100; the script prints no out_time_ms,
  // so nothing comes from the converter.
  EXPECT_EQ(emitter_.progress().size(), 1u + 45u + 1u);
}

TEST_F(ProcessVideo, FailuresLeaveNoFolderAndNoOutput) {
  auto routes = synthetic_stream(3);
  Answer error = ok("oops");
  error.status = 500;
  Answer dropped;
  dropped.fault = Answer::Fault::Drop;
  auto with_seg1 = [&](Answer seg1) {
    auto r = routes;
    r["/media/seg1.ts"] = std::move(seg1);
    return r;
  };
  // The empty loop leaves the last argument, the output path, in $last; the script writes to it
  // and fails.
  auto converter = fake_converter("for last; do :; done; echo partial > \"$last\"; exit 1");

  HttpTestServer failing(HttpTestServer::routes(with_seg1(error)));
  // The server answers seg1 with 500, and the status with its reason phrase becomes the job's
  // error.
  EXPECT_EQ(run(failing, converter).error(), "Failed to download TS file: HTTP 500 Internal Server Error");

  HttpTestServer dropping(HttpTestServer::routes(with_seg1(dropped)));
  auto d = run(dropping, converter);
  ASSERT_FALSE(d.has_value());
  // The dropped connection gives a transport error naming the segment URL, and the job still
  // removes the output.
  EXPECT_TRUE(d.error().starts_with("error sending request for url (" + dropping.base_url() + "/media/seg1.ts): "))
      << d.error();
  EXPECT_FALSE(fs::exists(output_));

  // An HTML error page is taken as the playlist; its lines are no plain file names, so nothing is fetched.
  HttpTestServer not_found(HttpTestServer::routes({}));
  // With no routes the server answers with an HTML page, whose line is rejected as a segment name
  // before any segment request is made.
  EXPECT_EQ(run(not_found, converter).error(), "Invalid TS file name: <html><body>Not Found</body></html>");
  EXPECT_EQ(not_found.requests().size(), 1u);

  HttpTestServer fine(HttpTestServer::routes(routes));
  // Every download succeeds, so the error comes from the converter's exit status 1.
  EXPECT_EQ(run(fine, converter).error(), "Failed to concatenate video chunks");
  EXPECT_EQ(read_file(output_), "partial\n") << "what the converter wrote stays";

  // 4 is the playlist plus the three segments, all fetched again before the missing converter is
  // found.
  std::size_t requests_before = fine.requests().size();
  auto missing = [p = root_ / "no-converter"] { return std::expected<fs::path, std::string>(p); };
  EXPECT_EQ(run(fine, missing).error(), "FFmpeg is not available. Please download it first.");
  EXPECT_EQ(fine.requests().size() - requests_before, 4u)
      << "the segments are fetched before the converter is looked for";

  auto unusable = [] { return std::expected<fs::path, std::string>(std::unexpected("unknown path")); };
  // An error from the ConverterPath itself is returned unchanged.
  EXPECT_EQ(run(fine, unusable).error(), "unknown path");

  fs::path not_executable = root_ / "plain-file";
  std::ofstream(not_executable) << "data";
  auto start_fails = [&] { return std::expected<fs::path, std::string>(not_executable); };
  // A plain file without the execute bit fails to start, and the OS error text with its errno
  // becomes the job's error.
  EXPECT_EQ(run(fine, start_fails).error(), "Permission denied (os error 13)");

  // No run got far enough to emit converter progress or the final 100.
  for (int v : emitter_.progress()) EXPECT_LT(v, 90);
}

TEST_F(ProcessVideo, RefusalsBeforeAnythingRuns) {
  HttpTestServer server(HttpTestServer::routes(synthetic_stream(1)));
  auto converter = fake_converter("exit 0");
  // A relative name, a name that reads as a converter option, a URL and the empty string are each
  // rejected.
  for (const char* path : {"video.mp4", "-y", "https://h.test/x.mp4", ""}) {
    EXPECT_EQ(process_video(emitter_, converter, server.base_url() + "/media/index.m3u8?token=1", path, 1).error(),
              "Output path must be absolute")
        << path;
  }
  ::setenv("TMPDIR", (root_ / "missing").c_str(), 1);
  // With TMPDIR pointing at a missing folder, the download folder cannot be made, and since that
  // happens first, no event is emitted and no request reaches the server.
  EXPECT_EQ(run(server, converter).error(), "No such file or directory (os error 2)");
  EXPECT_EQ(emitter_.count(), 0u);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ProcessVideo, EmptyPlaylistGoesStraightToTheConverter) {
  HttpTestServer server(HttpTestServer::routes({{"/media/index.m3u8?token=1", ok("#EXTM3U\n# only comments\n\n")}}));
  ASSERT_TRUE(run(server, fake_converter("exit 0")).has_value());
  // With no segment lines there is nothing between the opening 1 and the final 100.
  EXPECT_EQ(emitter_.progress(), (std::vector<int>{1, 100}));
}

TEST_F(ProcessVideo, ALongPlaylistIsLoggedOnceAShortOneTwice) {
  // Tags the local playlist keeps, so the local copy logged second is the text as downloaded.
  std::string long_tags;
  // Each tag line is 28 bytes, so long_playlist is 8 + 2500 * 28 = 70008 bytes.
  for (int i = 0; i < 2500; ++i) long_tags += "#EXT-X-INDEPENDENT-SEGMENTS\n";
  const std::string long_playlist = "#EXTM3U\n" + long_tags;
  HttpTestServer server(
      HttpTestServer::routes({{"/short.m3u8", ok("#EXTM3U\n#EXT-X-VERSION:3\n")}, {"/long.m3u8", ok(long_playlist)}}));
  auto occurrences = [](const std::string& log, const std::string& text) {
    std::size_t n = 0;
    // Searches resume after the end of each match, so matches are counted without overlap.
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++n;
    return n;
  };
  testing::internal::CaptureStdout();
  ASSERT_TRUE(run(server, fake_converter("exit 0"), 100, "/short.m3u8").has_value());
  std::string log = testing::internal::GetCapturedStdout();
  // The short playlist appears twice: once as downloaded and once as the local copy that is
  // written.
  EXPECT_EQ(occurrences(log, "#EXT-X-VERSION:3\n"), 2u);

  testing::internal::CaptureStdout();
  ASSERT_TRUE(run(server, fake_converter("exit 0"), 100, "/long.m3u8").has_value());
  log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(occurrences(log, long_tags), 1u);
  // For the long playlist the second copy is replaced by a line giving its size, here 70008 bytes.
  EXPECT_NE(log.find("Playlist content:\n(" + std::to_string(long_playlist.size()) + " bytes, as above)\n"),
            std::string::npos);
}

TEST_F(ProcessVideo, CancelBeforeTheFirstChunkStartsNoSegment) {
  HttpTestServer server(HttpTestServer::routes(synthetic_stream(3)));
  std::ofstream(output_) << "an older video";
  // The hook runs on the first event, the 1 sent before any segment, so the cancel lands between
  // the playlist fetch and the first chunk.
  emitter_.on_event = [&](const nlohmann::json& v) {
    if (v == 1) cancel_download(output_);
  };
  EXPECT_EQ(run(server, fake_converter("exit 0")).error(), "Download cancelled");
  // Only the playlist was requested, so the cancel stopped the job before any segment was fetched.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(read_file(output_), "an older video") << "a file this job did not write stays";
  EXPECT_EQ(emitter_.progress(), (std::vector<int>{1}));
}

TEST_F(ProcessVideo, CancelStopsAStalledPlaylistRequest) {
  Answer stalled;
  stalled.fault = Answer::Fault::Stall;
  HttpTestServer server(HttpTestServer::routes({{"/media/index.m3u8?token=1", stalled}}));
  auto job = start(server, fake_converter("exit 0"));
  // Waiting until the playlist request has arrived makes sure the cancel hits the request while it
  // is in flight.
  ASSERT_TRUE(server.wait_for_requests(1));
  // The job is found by its output path, the same string run passed to process_video.
  cancel_download(output_);
  ASSERT_EQ(job.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(job.get().error(), "Download cancelled");
  // No event at all shows the job stopped inside the playlist request.
  EXPECT_EQ(emitter_.count(), 0u);
}

TEST_F(ProcessVideo, CancelStopsAStalledSegmentAndMatchesTheExactPath) {
  auto routes = synthetic_stream(3);
  {
    // Cancels of other paths while a segment is held: let go, the job finishes, which a cancel taken at
    // any moment would have turned into "Download cancelled".
    std::promise<void> let_go;
    const std::shared_future<void> held = let_go.get_future().share();
    const auto answer = HttpTestServer::routes(routes);
    HttpTestServer server([&](const sablo::test::RecordedRequest& request) {
      if (request.target == "/media/seg2.ts") held.wait();
      return answer(request);
    });
    auto job = start(server, fake_converter("exit 0"));
    // Four requests are the playlist and all three segments of the only chunk, with seg2 held by
    // the handler.
    ASSERT_TRUE(server.wait_for_requests(4));
    // Neither path is byte for byte the job's output path, so both cancels must be ignored.
    cancel_download((root_ / "out" / "VIDEO.mp4").string());
    cancel_download((root_ / "out" / "./video.mp4").string());
    let_go.set_value();
    ASSERT_EQ(job.wait_for(60s), std::future_status::ready);
    const auto finished = job.get();
    EXPECT_TRUE(finished.has_value()) << "other paths name other jobs: " << finished.error();
  }

  routes["/media/seg2.ts"].fault = Answer::Fault::Stall;
  HttpTestServer server(HttpTestServer::routes(routes));
  auto job = start(server, fake_converter("exit 0"));
  // Four requests means seg2 is in flight and stalled when the cancel is sent.
  ASSERT_TRUE(server.wait_for_requests(4));
  cancel_download(output_);
  ASSERT_EQ(job.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(job.get().error(), "Download cancelled");
  cancel_download(output_);  // no job any more: nothing happens
}

TEST_F(ProcessVideo, CancelKillsASilentConverterAndDeletesWhatItWrote) {
  HttpTestServer server(HttpTestServer::routes(synthetic_stream(2)));
  auto job = start(server, fake_converter("for last; do :; done; echo partial > \"$last\"; exec sleep 30"));
  // The script writes the output before it sleeps, so the file's existence shows the converter is
  // running.
  ASSERT_TRUE(sablo::test::wait_for_file(output_, [&] { return fs::exists(output_); }));
  auto started = std::chrono::steady_clock::now();
  cancel_download(output_);
  ASSERT_EQ(job.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(job.get().error(), "Download cancelled");
  // The script would sleep for 30 s, so finishing within 2 s shows the cancel killed the converter
  // rather than waiting for it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_FALSE(fs::exists(output_));
  // The last value is the one for the final segment; the silent converter emitted nothing more.
  EXPECT_EQ(emitter_.progress().back(), 89);
}

TEST_F(ProcessVideo, CancelAfterTheLastProgressStillDeletesTheFinishedFile) {
  HttpTestServer server(HttpTestServer::routes(synthetic_stream(2)));
  emitter_.on_event = [&](const nlohmann::json& v) {
    // 100 is the last progress value, sent after the converter succeeded.
    if (v == 100) cancel_download(output_);
  };
  auto result = run(server, fake_converter("for last; do :; done; echo done > \"$last\"; exit 0"));
  EXPECT_EQ(result.error(), "Download cancelled");
  EXPECT_FALSE(fs::exists(output_));
}

// The real converter joins a real generated stream into a playable MP4.
class RealStream : public ProcessVideo {
 protected:
  static void SetUpTestSuite() {
    std::string dir = (fs::temp_directory_path() / "sablo-hls-stream-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    // The folder path is kept on the heap because SetUpTestSuite is static; TearDownTestSuite
    // removes the folder and frees the path.
    stream_dir_ = new fs::path(dir);
    std::string cmd =
        "ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=size=160x120:rate=25:duration=3 "
        "-f lavfi -i sine=frequency=440:duration=3 -c:v libx264 -preset ultrafast -g 25 -c:a aac -shortest "
        "-f hls -hls_time 1 -hls_list_size 0 -hls_segment_filename '" +
        dir + "/part%d.ts' '" + dir + "/index.m3u8'";
    // A 3 s clip with video and audio, cut into HLS segments of about 1 s named part0.ts and
    // onwards, with index.m3u8 listing them all.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // A private video beside it, of another size and length, that no playlist may bring into the output.
    std::string private_cmd =
        "ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=size=320x240:rate=25:duration=5 -c:v libx264 "
        "-preset ultrafast -f mpegts '" +
        dir + "/private/video.ts' && ffmpeg -hide_banner -loglevel error -i '" + dir +
        "/private/video.ts' -c copy -movflags +frag_keyframe+empty_moov '" + dir + "/private/video.mp4'";
    // The private folder must exist before the command below writes into it.
    fs::create_directory(fs::path(dir) / "private");
    ASSERT_EQ(std::system(private_cmd.c_str()), 0);
    std::ofstream(fs::path(dir) / "private" / "video.m3u8") << "#EXTM3U\n#EXT-X-TARGETDURATION:5\n#EXTINF:5,\n"
                                                            << dir << "/private/video.ts\n#EXT-X-ENDLIST\n";
    // The key file holds 16 bytes, the size of an AES-128 key, so the key tag below names a file
    // of the right length.
    std::ofstream(fs::path(dir) / "private" / "key") << "0123456789abcdef";
  }
  static void TearDownTestSuite() {
    fs::remove_all(*stream_dir_);
    delete stream_dir_;
  }
  // The stream's files under /vod/, its playlist at /vod/index.m3u8.
  static std::map<std::string, Answer> stream_routes() {
    std::map<std::string, Answer> routes;
    // The iteration does not recurse and keeps regular files only, so nothing in the private
    // subfolder is served.
    for (const auto& entry : fs::directory_iterator(*stream_dir_)) {
      if (entry.is_regular_file()) routes["/vod/" + entry.path().filename().string()] = ok(read_file(entry.path()));
    }
    return routes;
  }

  std::expected<void, std::string> convert(const std::map<std::string, Answer>& routes, const std::string& path) {
    HttpTestServer server(HttpTestServer::routes(routes));
    // The real converter is used from its fixed install path.
    auto ffmpeg = [] { return std::expected<fs::path, std::string>(fs::path("/usr/bin/ffmpeg")); };
    testing::internal::CaptureStdout();
    auto result = run(server, ffmpeg, 3.0, path);
    // The log is captured only to keep it off the test output and is then discarded.
    testing::internal::GetCapturedStdout();
    return result;
  }

  // ffprobe's streams (codec and width) and format (name and duration) of the output.
  std::string probe_output() {
    std::string probe_out = (root_ / "probe.txt").string();
    std::string probe =
        "ffprobe -v error -show_entries stream=codec_name,width:format=format_name,duration "
        "-of default=nw=1 '" +
        output_ + "' > '" + probe_out + "'";
    EXPECT_EQ(std::system(probe.c_str()), 0);
    return read_file(probe_out);
  }

  static fs::path* stream_dir_;
};
fs::path* RealStream::stream_dir_ = nullptr;

TEST_F(RealStream, JoinsIntoAPlayableMp4) {
  const auto routes = stream_routes();
  const auto segments = std::ranges::count_if(routes, [](const auto& r) { return r.first.ends_with(".ts"); });
  auto result = convert(routes, "/vod/index.m3u8");
  ASSERT_TRUE(result.has_value()) << result.error();

  std::string info = probe_output();
  EXPECT_NE(info.find("codec_name=h264"), std::string::npos) << info;
  EXPECT_NE(info.find("codec_name=aac"), std::string::npos) << info;
  EXPECT_NE(info.find("format_name=mov,mp4"), std::string::npos) << info;
  auto at = info.find("duration=");
  ASSERT_NE(at, std::string::npos);
  // 9 is the length of "duration="; stod reads the number that follows it.
  EXPECT_NEAR(std::stod(info.substr(at + 9)), 3.0, 0.2);

  auto progress = emitter_.progress();
  ASSERT_GE(progress.size(), 2u + static_cast<std::size_t>(segments));
  EXPECT_EQ(progress.front(), 1);
  // Index 0 holds the opening 1, so the entry at index segments is the last segment's value.
  EXPECT_EQ(progress[static_cast<std::size_t>(segments)], 89);
  EXPECT_EQ(progress.back(), 100);
  // The converter's values lie between 90 and 99, so they never go below the last segment's 89.
  EXPECT_TRUE(std::ranges::is_sorted(progress)) << "values never fall";
}

// Each tag names the private video (or its key) outside the download's folder; the converter must not
// read it, whatever it makes of the tag.
TEST_F(RealStream, TagsNamingOtherFilesNeverBringThemIntoTheOutput) {
  const std::string outside = (*stream_dir_ / "private").string();
  const std::string tags[] = {
      "#EXT-X-MAP:URI=\"" + outside + "/video.ts\"",
      "#EXT-X-MAP:URI=\"file://" + outside + "/video.mp4\"",
      "#EXT-X-KEY:METHOD=AES-128,URI=\"file://" + outside + "/key\",IV=0x00000000000000000000000000000001",
      "#EXT-X-MEDIA:TYPE=VIDEO,GROUP-ID=\"v\",NAME=\"p\",DEFAULT=YES,URI=\"" + outside + "/video.m3u8\"",
      "#EXTINF:1,\r#EXT-X-MAP:URI=\"" + outside + "/video.ts\"",
  };
  const std::string original = read_file(*stream_dir_ / "index.m3u8");
  for (const std::string& tag : tags) {
    SCOPED_TRACE(tag);
    auto routes = stream_routes();
    // After the header, so that the tag applies to every segment.
    routes["/vod/hostile.m3u8"] = ok("#EXTM3U\n" + tag + "\n" + original.substr(original.find('\n') + 1));
    auto result = convert(routes, "/vod/hostile.m3u8");
    ASSERT_TRUE(result.has_value()) << result.error();
    const std::string info = probe_output();
    // A width of 320 or a length near 5 s would mean the private video was read into the output.
    EXPECT_EQ(info.find("width=320"), std::string::npos) << info;
    auto at = info.find("duration=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(info.substr(at + 9)), 3.0, 0.2) << info;
    // The output is removed between tags so that each probe sees only the output of its own run.
    fs::remove(output_);
  }
}

TEST_F(RealStream, ASegmentThatIsAPlaylistFailsTheDownload) {
  auto routes = stream_routes();
  // The segment's body is a playlist that points at the private video instead of containing TS
  // data.
  routes["/vod/part1.ts"] = ok("#EXTM3U\n#EXT-X-TARGETDURATION:5\n#EXTINF:5,\n" +
                               (*stream_dir_ / "private" / "video.ts").string() + "\n#EXT-X-ENDLIST\n");
  // The run stops at the segment check, before the converter could follow the playlist.
  EXPECT_EQ(convert(routes, "/vod/index.m3u8").error(), "Downloaded TS file is not a media segment: part1.ts");
  EXPECT_FALSE(fs::exists(output_));
}

}  // namespace
