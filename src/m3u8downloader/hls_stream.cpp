#include "hls_stream.hpp"

#include "console.hpp"
#include "converter.hpp"
#include "file_output.hpp"
#include "hls_profile.hpp"
#include "local_playlist.hpp"
#include "m3u8downloader/commands.hpp"
#include "playlist_text.hpp"
#include "progress.hpp"
#include "segment_download.hpp"

#include <array>
#include <future>
#include <semaphore>
#include <unordered_set>

namespace sablo::m3u8 {

namespace {

using namespace std::chrono_literals;

constexpr auto kCancelPoll = 50ms;
// A playlist longer than this is logged once, as it arrived, not a second time as it is written.
constexpr std::size_t kMaxPlaylistLoggedTwice = 64 << 10;

struct SegmentEntry {
  std::string url;
  std::string line;
  bool operator==(const SegmentEntry&) const = default;
};

struct SegmentEntryHash {
  std::size_t operator()(const SegmentEntry& e) const noexcept {
    std::size_t h = std::hash<std::string>{}(e.url);
    return h ^ (std::hash<std::string>{}(e.line) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  }
};

using SegmentResult = std::expected<std::filesystem::path, std::string>;

// The distinct segment lines in the order they first occur; every occurrence is printed.
std::vector<SegmentEntry> collect_segments(std::string_view text, const PlaylistBase& base) {
  std::unordered_set<SegmentEntry, SegmentEntryHash> seen;
  std::vector<SegmentEntry> segments;
  for (std::string_view line : playlist_lines(text)) {
    if (line.empty() || line.front() == '#') continue;
    SegmentEntry entry{playlist_line_url(base, line), std::string(line)};
    print_line("Adding TS file: " + entry.url + " -> " + entry.line);
    if (seen.insert(entry).second) segments.push_back(std::move(entry));
  }
  return segments;
}

// One body buffer per place in a chunk, kept for the whole download: fresh memory for every segment
// costs more than the transfer itself.
using SegmentBuffers = std::array<std::string, kSegmentChunkSize>;

// Runs one chunk: all its segments start together and are joined in start order. On the first failure,
// or when the job is cancelled, the chunk's other transfers are stopped; every task has ended on return.
class Chunk {
 public:
  Chunk(const base::net::Client& client, const std::filesystem::path& folder, std::counting_semaphore<>& permits,
        SegmentBuffers& buffers)
      : client_(client), folder_(folder), permits_(permits), buffers_(buffers) {
    tasks_.reserve(kSegmentChunkSize);  // so that only starting a task can fail in start()
  }

  ~Chunk() {
    stop_ = true;
    for (auto& task : tasks_) {
      if (task.valid()) task.wait();
    }
  }

  [[nodiscard]] std::expected<void, std::string> start(const SegmentEntry& entry) {
    permits_.acquire();
    try {
      std::string& buffer = buffers_.at(tasks_.size());
      tasks_.push_back(std::async(std::launch::async, [this, entry, &buffer] { return run(entry, buffer); }));
    } catch (const std::exception& e) {
      permits_.release();
      return std::unexpected(std::string("segment task could not start: ") + e.what());
    }
    return {};
  }

  // Calls on_saved for each success in start order; ends at the first failure.
  template <typename OnSaved>
  [[nodiscard]] std::expected<void, std::string> join(const std::atomic<bool>& cancel, OnSaved on_saved) {
    for (auto& task : tasks_) {
      while (task.wait_for(kCancelPoll) != std::future_status::ready) {
        if (cancel.load()) stop_ = true;
      }
      SegmentResult result = task.get();
      if (!result) {
        stop_ = true;
        return std::unexpected(cancel.load() ? std::string(kDownloadCancelled) : std::move(result.error()));
      }
      on_saved();
    }
    return {};
  }

 private:
  SegmentResult run(const SegmentEntry& entry, std::string& buffer) noexcept {
    struct Permit {
      std::counting_semaphore<>& permits;
      ~Permit() { permits.release(); }
    } permit{permits_};
    try {
      return download_segment(entry.url, entry.line, folder_, client_, stop_, buffer);
    } catch (const std::exception& e) {
      return std::unexpected(std::string("segment task failed: ") + e.what());
    }
  }

  const base::net::Client& client_;
  const std::filesystem::path& folder_;
  std::counting_semaphore<>& permits_;
  SegmentBuffers& buffers_;
  std::atomic<bool> stop_{false};
  std::vector<std::future<SegmentResult>> tasks_;
};

}  // namespace

std::expected<void, std::string> download_hls_stream(const StreamDownload& job) {
  print_line("Starting download process");
  print_line("M3U8 URL: " + job.m3u8_url);
  print_line("Output path: " + job.output_path);
  print_line("Temp dir: " + job.folder.string());

  auto client = make_hls_client(job.test_ca_file);
  if (!client) return std::unexpected(client.error());
  auto response = client->get(hls_request(job.m3u8_url, HlsResource::Playlist, &job.cancel));
  if (!response) return std::unexpected(job.cancel.load() ? std::string(kDownloadCancelled) : response.error().text);
  // Any status: the body is the playlist.
  std::string text = base::net::body_text(*response);
  response->body.clear();
  print_line("Original m3u8 content:");
  print_line(text);

  auto base = playlist_base(job.m3u8_url);
  if (!base) return std::unexpected(base.error());
  std::vector<SegmentEntry> segments = collect_segments(text, *base);
  std::size_t total = segments.size();
  print_line("Found " + std::to_string(total) + " unique TS files");
  job.emitter.emit(kProgressEvent, 1);

  std::counting_semaphore<> permits(kSegmentChunkSize);
  SegmentBuffers buffers;
  std::int32_t done = 0;
  for (std::size_t first = 0; first < total; first += kSegmentChunkSize) {
    if (job.cancel.load()) return std::unexpected(kDownloadCancelled);
    Chunk chunk(*client, job.folder, permits, buffers);
    std::size_t last = std::min(total, first + kSegmentChunkSize);
    for (std::size_t i = first; i < last; ++i) {
      if (auto started = chunk.start(segments[i]); !started) return started;
    }
    auto joined = chunk.join(job.cancel, [&] { job.emitter.emit(kProgressEvent, segment_progress(++done, total)); });
    if (!joined) return joined;
  }

  std::filesystem::path local_playlist = job.folder / kLocalPlaylistName;
  const std::string local_text = local_playlist_text(text);
  print_line("Writing playlist to " + local_playlist.string());
  print_line("Playlist content:");
  if (local_text.size() <= kMaxPlaylistLoggedTwice) {
    print_line(local_text);
  } else {
    print_line("(" + std::to_string(local_text.size()) + " bytes, as above)");
  }
  auto file = create_file(local_playlist);
  if (!file) return std::unexpected(file.error());
  if (auto written = write_all(file->get(), local_text); !written) return written;
  file->reset();

  return run_conversion(
      {job.emitter, job.converter_path, job.output_path, job.folder, local_playlist, job.cancel, job.duration_secs});
}

}  // namespace sablo::m3u8
