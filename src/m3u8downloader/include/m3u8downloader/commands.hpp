#pragma once
// The video download's native commands: list an HLS master playlist's variants, run one download job
// (segments, local playlist, converter) and cancel a running job by its output path.

#include "appshell/emitter.hpp"
#include "m3u8downloader/playlist_variant.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sablo::m3u8 {

// Where the converter executable should be; asked only once the segments are in place. Its error text
// becomes the job's.
using ConverterPath = std::function<std::expected<std::filesystem::path, std::string>()>;

// HLS servers are trusted through the system's CA store, or through `test_ca_file` when the test
// configuration names one.
using TestCaFile = std::optional<std::filesystem::path>;

// The error text of a job that a cancel ended, at whatever step it was.
inline constexpr char kDownloadCancelled[] = "Download cancelled";

[[nodiscard]] std::expected<std::vector<PlaylistVariant>, std::string> get_m3u8_playlists(
    std::string m3u8_url, const TestCaFile& test_ca_file = std::nullopt);

// Blocks until the job has ended. Emits "download-progress" 1 to 100 through `emitter`. An `output_path`
// that is not absolute is refused with "Output path must be absolute" before anything else.
[[nodiscard]] std::expected<void, std::string> process_video(appshell::Emitter& emitter,
                                                             const ConverterPath& converter_path, std::string m3u8_url,
                                                             std::string output_path, double duration_secs,
                                                             const TestCaFile& test_ca_file = std::nullopt);

// Raises the cancel flag of the running job registered under exactly this path; otherwise does nothing.
void cancel_download(const std::string& path);

// For the program's exit: cancels every running job as cancel_download would and returns once each has
// ended (transfers stopped, converter reaped, folder and partial output removed). Jobs that start
// afterwards end kDownloadCancelled at once.
void cancel_all_downloads();

}  // namespace sablo::m3u8
