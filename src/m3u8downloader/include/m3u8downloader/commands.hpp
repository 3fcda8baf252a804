#pragma once
// The video download's native commands: list an HLS master playlist's variants, run one download job
// (segments, local playlist, converter) and cancel a running job by its output path.

#include "appshell/emitter.hpp"
#include "m3u8downloader/playlist_variant.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sablo::m3u8 {

// Where the converter executable should be; asked only once the segments are in place. Its error text
// becomes the job's.
using ConverterPath = std::function<std::expected<std::filesystem::path, std::string>()>;

[[nodiscard]] std::expected<std::vector<PlaylistVariant>, std::string> get_m3u8_playlists(std::string m3u8_url);

// Blocks until the job has ended. Emits "download-progress" 1 to 100 through `emitter`. An `output_path`
// that is not absolute is refused with "Output path must be absolute" before anything else.
[[nodiscard]] std::expected<void, std::string> process_video(appshell::Emitter& emitter,
                                                             const ConverterPath& converter_path,
                                                             std::string m3u8_url, std::string output_path,
                                                             double duration_secs);

// Raises the cancel flag of the running job registered under exactly this path; otherwise does nothing.
void cancel_download(const std::string& path);

}  // namespace sablo::m3u8
