#include "converter.hpp"

#include "child_process.hpp"
#include "console.hpp"
#include "line_reader.hpp"
#include "m3u8downloader/commands.hpp"
#include "progress.hpp"

#include <sys/stat.h>

#include <thread>

namespace sablo::m3u8 {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kProgressPrefix = "out_time_ms=";
// A converter that writes nothing still notices a cancel this soon.
constexpr auto kCancelPoll = 100ms;

void drain_ffmpeg_stderr(base::UniqueFd pipe) noexcept {
  try {
    LineReader reader(pipe.get());
    std::string line;
    for (;;) {
      auto r = reader.next(line);
      // A line that is not UTF-8 is skipped; a failing pipe ends the drain like its end.
      if (r == LineReader::Result::End || r == LineReader::Result::Error) return;
      if (r == LineReader::Result::Line) print_line("FFmpeg stderr: " + line);
    }
  } catch (...) {
    // Out of memory while printing: the rest of the converter's diagnostics is dropped.
  }
}

// Waits for a child that is left running after a read error, still honouring a cancel.
std::expected<ExitStatus, std::string> wait_unless_cancelled(ChildProcess& child, const std::atomic<bool>& cancel) {
  for (;;) {
    if (auto status = child.try_wait()) return *status;
    if (cancel.load()) {
      child.kill();
      return child.wait();
    }
    std::this_thread::sleep_for(kCancelPoll);
  }
}

}  // namespace

std::vector<std::string> converter_arguments(const std::filesystem::path& local_playlist,
                                             const std::string& output_path) {
  return {"-protocol_whitelist",
          "file,pipe",
          "-i",
          local_playlist.string(),
          "-c",
          "copy",
          "-bsf:a",
          "aac_adtstoasc",
          "-progress",
          "pipe:1",
          "-y",
          output_path};
}

std::expected<void, std::string> run_conversion(const Conversion& c) {
  auto program = c.converter_path();
  if (!program) return std::unexpected(program.error());
  struct stat info;
  if (::stat(program->c_str(), &info) != 0)
    return std::unexpected("FFmpeg is not available. Please download it first.");

  print_line("Starting FFmpeg process");
  auto child = ChildProcess::spawn(*program, converter_arguments(c.local_playlist, c.output_path), c.folder);
  if (!child) return std::unexpected(child.error());

  std::thread drain;
  try {
    drain = std::thread(drain_ffmpeg_stderr, child->take_stderr());
  } catch (const std::system_error& e) {
    return std::unexpected(std::string(e.what()));  // the child is killed and reaped on the way out
  }
  // The child is reaped before the drain is joined, so the error pipe has ended by then.
  struct JoinAfterChild {
    std::thread& thread;
    ~JoinAfterChild() {
      if (thread.joinable()) thread.join();
    }
  } join_drain{drain};
  ChildProcess owned = std::move(*child);

  base::UniqueFd out = owned.take_stdout();
  LineReader reader(out.get());
  std::string line;
  for (;;) {
    auto r = reader.next(line, kCancelPoll);
    if (r == LineReader::Result::End) break;
    if (c.cancel.load()) {
      owned.kill();
      return std::unexpected(kDownloadCancelled);
    }
    if (r == LineReader::Result::TimedOut) continue;
    if (r == LineReader::Result::Error || r == LineReader::Result::NotUtf8) {
      out.reset();
      (void)wait_unless_cancelled(owned, c.cancel);
      return std::unexpected(reader.error());
    }
    print_line("FFmpeg stdout: " + line);
    if (line.starts_with(kProgressPrefix)) {
      if (auto value = converter_progress(std::string_view(line).substr(kProgressPrefix.size()), c.duration_secs)) {
        c.emitter.emit(kProgressEvent, *value);
      }
    }
  }
  out.reset();

  auto status = owned.wait();
  if (!status) return std::unexpected(status.error());
  print_line("FFmpeg process exited with status: " + status->text());
  if (!status->success()) return std::unexpected("Failed to concatenate video chunks");
  c.emitter.emit(kProgressEvent, 100);
  return {};
}

}  // namespace sablo::m3u8
