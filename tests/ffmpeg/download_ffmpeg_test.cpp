/*
 * End-to-end tests of `sablo::ffmpeg::download_ffmpeg` against a TLS HttpTestServer whose CA file
 * is passed to the download. ArchiveHost answers the archive path with whatever Answer the test
 * set last, so a test builds a zip, serves it and downloads it with a SHA-256 digest it computes
 * itself. Successful runs check the single request, the installed bytes, the 0755 mode and that
 * the file runs. Failures check the exact error text and that the old converter and folder stay as
 * they were, with no temporary file. /usr/bin/ffmpeg is read once per test as the payload.
 */
#include "base/ascii.hpp"
#include "ffmpeg/ffmpeg.hpp"
#include "http_test_server.hpp"
#include "sample_archives.hpp"
#include "scratch_dir.hpp"
#include "zip_writer.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <mutex>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using sablo::test::Answer;
using sablo::test::Bytes;
using sablo::test::Codec;
using sablo::test::HttpTestServer;
using sablo::test::WriterEntry;

// Requests are matched on this suffix, so a base URL with an extra path prefix still reaches the
// archive.
constexpr std::string_view kArchivePath = "/latest/ffmpeg-master-latest-linux64-gpl.zip";

std::string as_text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Lower-case hex of the SHA-256 digest, two characters per byte, 64 in all.
std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    char pair[3];
    // The buffer holds two hex digits and the terminator.
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// Starts a program with its standard output on a pipe; the pipe's read end is returned with the pid.
std::pair<pid_t, int> start(const fs::path& program, const std::vector<std::string>& args) {
  int pipe_fds[2];
  // O_CLOEXEC keeps both ends out of the child; the dup2 action gives the child a fresh stdout
  // that stays open across exec.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  // The parent's write end is already closed, so reads see end of file once the child exits; if
  // the spawn fails, the read end is closed too.
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    throw std::runtime_error("cannot start " + program.string());
  }
  return {pid, pipe_fds[0]};
}

// Reads until end of file, then reaps the child; the exit status is ignored.
std::string run_for_output(const fs::path& program, const std::vector<std::string>& args) {
  auto [pid, out] = start(program, args);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out);
  int status = 0;
  waitpid(pid, &status, 0);
  return text;
}

// Sorted, so comparisons do not depend on directory order.
std::vector<std::string> folder_listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
  std::ranges::sort(names);
  return names;
}

// A build archive as the real ones are laid out, with the converter under bin/ and a later decoy.
Bytes build_archive(const Bytes& converter) {
  // The decoy other/ffmpeg comes after the real entry; installing it would show the search went
  // past the first match. ffprobe does not end in "ffmpeg", so it is skipped.
  const std::string top = "ffmpeg-master-latest-linux64-gpl/";
  return sablo::test::write_zip({
      {.name = top, .codec = Codec::Stored},
      {.name = top + "LICENSE.txt", .data = sablo::test::to_bytes("GPL")},
      {.name = top + "bin/ffprobe", .data = sablo::test::to_bytes("not the converter")},
      {.name = top + "bin/ffmpeg", .data = converter},
      {.name = "other/ffmpeg", .data = sablo::test::to_bytes("a later match")},
  });
}

// The archive host: answers the archive path (and a redirect to it) with whatever the test set last.
class ArchiveHost {
 public:
  // The handler can run while the test calls serve, so both read and write answer_ under mutex_.
  ArchiveHost()
      : server_(
            [this](const sablo::test::RecordedRequest& request) {
              std::lock_guard lock(mutex_);
              // "/moved" plus the archive path redirects to /elsewhere/a.zip, which is answered
              // like the archive; every other target gets 404.
              if (request.target == "/moved" + std::string(kArchivePath)) return Answer::redirect("/elsewhere/a.zip");
              if (request.target == "/elsewhere/a.zip" || request.target.ends_with(kArchivePath)) return answer_;
              Answer missing;
              missing.status = 404;
              return missing;
            },
            HttpTestServer::Tls::On) {}

  void serve(Answer answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
  }
  void serve_body(std::string body) {
    Answer answer;
    answer.body = std::move(body);
    serve(std::move(answer));
  }

  [[nodiscard]] std::string base() const { return server_.base_url(); }
  [[nodiscard]] fs::path ca_file() const { return server_.ca_file(); }
  [[nodiscard]] std::vector<sablo::test::RecordedRequest> requests() const { return server_.requests(); }

 private:
  // Declared before server_, so the mutex and answer exist before the server can call the handler
  // and are destroyed after it.
  std::mutex mutex_;
  Answer answer_;
  HttpTestServer server_;
};

class DownloadFfmpeg : public ::testing::Test {
 protected:
  [[nodiscard]] fs::path converter() const { return data_.path() / "resources/exec/ffmpeg"; }

  // Serves body and downloads it with its own digest unless one is given.
  std::expected<void, std::string> download(const std::string& body, std::optional<std::string> digest = {},
                                            std::string base = {}) {
    host_.serve_body(body);
    // An empty base means the host's own base URL.
    return download_served(digest.value_or(sha256_hex(body)), base.empty() ? host_.base() : base);
  }
  std::expected<void, std::string> download_served(std::string digest, std::string base) {
    // The options are the base URL and then the expected digest; the CA file lets the client
    // accept the test server's certificate.
    return sablo::ffmpeg::download_ffmpeg(data_.path(), {std::move(base), std::move(digest)}, host_.ca_file());
  }

  sablo::test::ScratchDir data_;
  ArchiveHost host_;
  // The system's ffmpeg is the payload, so the installed file can actually be run.
  const Bytes real_ffmpeg_ = sablo::test::read_file("/usr/bin/ffmpeg");
};

TEST_F(DownloadFfmpeg, InstallsAVerifiedConverterThatRuns) {
  const std::string archive = as_text(build_archive(real_ffmpeg_));
  // Upper-case digits match too; the base's trailing slash stays, giving two slashes.
  const std::string digest = base::ascii_upper(sha256_hex(archive));
  ASSERT_TRUE(download(archive, digest, host_.base() + "/")) << "first download";

  // A copy of the record: a range-for over a member of the temporary would read freed headers.
  const auto requests = host_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/" + std::string(kArchivePath));
  for (const auto& [name, value] : requests[0].headers) {
    EXPECT_NE(name, "User-Agent") << "the request carries no header of the program's own";
  }
  EXPECT_EQ(sablo::test::read_file(converter()), real_ffmpeg_) << "the first match in directory order";
  // Only the permission bits are compared: read, write and execute for the owner, read and execute
  // for the others.
  EXPECT_EQ(fs::status(converter()).permissions() & fs::perms::all, fs::perms(0755));
  // No temporary file is left beside the converter.
  EXPECT_EQ(folder_listing(converter().parent_path()), std::vector<std::string>{"ffmpeg"});
  EXPECT_TRUE(run_for_output(converter(), {"-version"}).starts_with("ffmpeg version"))
      << "the installed converter runs";
  EXPECT_EQ(sablo::ffmpeg::to_json(sablo::ffmpeg::check_ffmpeg(data_.path())).dump(),
            R"({"is_available":true,"version":"latest"})");
}

TEST_F(DownloadFfmpeg, ReplacesAConverterThatIsRunning) {
  fs::create_directories(converter().parent_path());
  // A copy of sleep running for 30 seconds keeps the converter file in use during the download.
  fs::copy_file("/usr/bin/sleep", converter());
  auto [sleeper, out] = start(converter(), {"30"});
  ::close(out);
  // Writing into a running program's file fails on Linux; a rename over it does not.
  const std::string archive = as_text(build_archive(real_ffmpeg_));
  host_.serve_body(archive);
  // The "/moved" base hits the redirect, so this run also shows that redirects are followed.
  auto result = download_served(sha256_hex(archive), host_.base() + "/moved");
  ::kill(sleeper, SIGKILL);
  waitpid(sleeper, nullptr, 0);
  // The sleeper is killed and reaped before the assertion, so a failure leaves no stray process.
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(sablo::test::read_file(converter()), real_ffmpeg_);
  EXPECT_EQ(host_.requests().size(), 2u) << "the redirect was followed";
}

TEST_F(DownloadFfmpeg, TheFirstRecordedNameEndingInFfmpegIsTheConverter) {
  // Matching is on the end of the name and is case sensitive: a/FFMPEG, ffmpeg.sig and ffmpeg.exe
  // are skipped, and x/myffmpeg wins over the later y/ffmpeg. A bare top-level name also works.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"a/FFMPEG", "bin/ffmpeg.sig", "bin/ffmpeg.exe", "x/myffmpeg", "y/ffmpeg"}, "x/myffmpeg"},
      {{"ffmpeg"}, "ffmpeg"},
  };
  for (const auto& [names, chosen] : cases) {
    std::vector<WriterEntry> entries;
    // Each entry's data is its own name, so the installed file shows which entry was chosen.
    for (const auto& name : names) entries.push_back({.name = name, .data = sablo::test::to_bytes(name)});
    auto result = download(as_text(sablo::test::write_zip(entries)));
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(as_text(sablo::test::read_file(converter())), chosen);
  }
}

// Every failure before the install leaves an existing converter and the created folders as they were.
TEST_F(DownloadFfmpeg, FailuresKeepTheOldConverterWithTheirTexts) {
  fs::create_directories(converter().parent_path());
  sablo::test::write_file(converter(), sablo::test::to_bytes("old converter"));
  const Bytes program = sablo::test::to_bytes("#!/bin/sh\necho new\n");
  const std::string good = as_text(build_archive(program));
  Bytes cut = build_archive(program);
  // Half an archive loses the central directory at its end.
  cut.resize(cut.size() / 2);
  const WriterEntry converter_entry{.name = "bin/ffmpeg", .data = program};
  WriterEntry bad_crc = converter_entry;
  // A stored CRC of 0 no longer matches the entry's data.
  bad_crc.crc32 = 0;
  WriterEntry short_stream = converter_entry;
  short_stream.raw_method = 8;
  short_stream.raw_data = Bytes{0x4b, 0x4c};  // a Deflate block that stops after two bytes

  struct Case {
    const char* what;
    Answer answer;
    std::optional<std::string> digest;
    std::string expected;
  };
  auto body = [](std::string text, int status = 200) {
    Answer answer;
    answer.status = status;
    answer.body = std::move(text);
    return answer;
  };
  // Two transport faults: one gives no answer at all and fails the request, the other cuts the
  // body and fails the read.
  Answer dropped;
  dropped.fault = Answer::Fault::Drop;
  Answer half_body = body(good);
  half_body.fault = Answer::Fault::DropBody;

  // Status errors carry the code and reason, with "<unknown status code>" for a code that has
  // none. Wrong, shortened, non-hex and empty digests all give the same mismatch text before any
  // unzipping.
  const Case cases[] = {
      {"404", body("nothing here", 404), {}, "Failed to download FFmpeg: HTTP 404 Not Found"},
      {"413", body("", 413), {}, "Failed to download FFmpeg: HTTP 413 Payload Too Large"},
      {"unknown status", body("", 499), {}, "Failed to download FFmpeg: HTTP 499 <unknown status code>"},
      {"no answer", dropped, {}, "Failed to download FFmpeg: error sending request for url ("},
      {"body cut", half_body, sha256_hex(good), "Failed to get response bytes: error reading response body from url ("},
      {"wrong digest", body(good), sha256_hex("other"), "Failed to verify FFmpeg archive: digest mismatch"},
      {"short digest", body(good), sha256_hex(good).substr(1), "Failed to verify FFmpeg archive: digest mismatch"},
      {"not hex", body(good), std::string(64, 'g'), "Failed to verify FFmpeg archive: digest mismatch"},
      {"no digest", body(good), std::string(), "Failed to verify FFmpeg archive: digest mismatch"},
      {"html page",
       body("<html>moved</html>"),
       {},
       "Failed to read zip archive: invalid Zip archive: could not find central directory end"},
      {"truncated",
       body(as_text(cut)),
       {},
       "Failed to read zip archive: invalid Zip archive: could not find central directory end"},
      // A refused entry before the converter ends the search there.
      {"encrypted first",
       body(as_text(sablo::test::write_zip({{.name = "a.txt", .data = program, .flags = 1}, converter_entry}))),
       {},
       "Failed to read zip entry: unsupported Zip archive: Password required to decrypt file"},
      {"unsupported first",
       body(as_text(sablo::test::write_zip({{.name = "a.txt", .data = program, .raw_method = 98}, converter_entry}))),
       {},
       "Failed to read zip entry: unsupported Zip archive: Compression method not supported"},
      {"bad crc",
       body(as_text(sablo::test::write_zip({bad_crc}))),
       {},
       "Failed to read ffmpeg from zip: Invalid checksum"},
      {"short stream",
       body(as_text(sablo::test::write_zip({short_stream}))),
       {},
       "Failed to read ffmpeg from zip: i/o error: unexpected end of file"},
      {"no converter",
       body(as_text(sablo::test::write_zip(
           {{.name = "bin/FFMPEG", .data = program}, {.name = "bin/ffmpeg.exe", .data = program}}))),
       {},
       "Could not find ffmpeg executable in the downloaded archive"},
      {"empty archive",
       body(as_text(sablo::test::write_zip({}))),
       {},
       "Could not find ffmpeg executable in the downloaded archive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_.serve(c.answer);
    // Without an explicit digest, the served body's own digest is used, so only the fault the case
    // intends can fail.
    auto result = download_served(c.digest.value_or(sha256_hex(c.answer.body)), host_.base());
    ASSERT_FALSE(result);
    // Texts that go on with the failing URL are compared up to it.
    if (c.expected.ends_with("(")) {
      EXPECT_TRUE(result.error().starts_with(c.expected)) << result.error();
    } else {
      EXPECT_EQ(result.error(), c.expected);
    }
    // After each failure, the old converter is intact and is the only entry in its folder.
    EXPECT_EQ(as_text(sablo::test::read_file(converter())), "old converter");
    EXPECT_EQ(folder_listing(converter().parent_path()), std::vector<std::string>{"ffmpeg"});
  }
}

// resources is a file, so creating the folders fails with the bare OS text and the archive is
// never requested.
TEST_F(DownloadFfmpeg, FolderStepFailsWithTheBareSystemTextBeforeAnyRequest) {
  sablo::test::write_file(data_.path() / "resources", sablo::test::to_bytes("a file in the way"));
  auto result = download(as_text(build_archive(real_ffmpeg_)));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Not a directory (os error 20)");
  EXPECT_TRUE(host_.requests().empty());
}

TEST_F(DownloadFfmpeg, FolderAtTheConverterPathFailsToCreateTheFile) {
  // A folder at the converter's name makes creating the output file fail; afterwards only that
  // folder is listed.
  fs::create_directories(converter());
  auto result = download(as_text(build_archive(real_ffmpeg_)));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to create file: Is a directory (os error 21)");
  EXPECT_EQ(folder_listing(converter().parent_path()), std::vector<std::string>{"ffmpeg"}) << "no temporary file left";
}

TEST_F(DownloadFfmpeg, WriteFailureRemovesTheTemporaryFile) {
  fs::create_directories(converter().parent_path());
  sablo::test::write_file(converter(), sablo::test::to_bytes("old converter"));
  const std::string archive = as_text(build_archive(real_ffmpeg_));
  // Files of this process may not grow past 1000 bytes for the moment.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // SIGXFSZ is ignored, so writing past the limit returns a "File too large" error instead of
  // ending the process.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1000;
  // Only the soft limit is lowered, so the saved limits can be put back.
  setrlimit(RLIMIT_FSIZE, &small);
  auto result = download(archive);
  // Limit and signal handler are restored before any assertion can return early.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to write file: File too large (os error 27)");
  // The failed write leaves the old converter and removes the temporary file.
  EXPECT_EQ(as_text(sablo::test::read_file(converter())), "old converter");
  EXPECT_EQ(folder_listing(converter().parent_path()), std::vector<std::string>{"ffmpeg"});
}

}  // namespace
