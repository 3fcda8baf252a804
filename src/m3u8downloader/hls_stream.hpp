#pragma once
// The stream download: media playlist, its distinct segments 20 at a time, the local playlist, then the
// converter phase.

#include "appshell/emitter.hpp"
#include "m3u8downloader/commands.hpp"

#include <atomic>
#include <expected>
#include <filesystem>
#include <string>

namespace sablo::m3u8 {

inline constexpr std::size_t kSegmentChunkSize = 20;
inline constexpr char kLocalPlaylistName[] = "playlist.m3u8";

struct StreamDownload {
  appshell::Emitter& emitter;
  const ConverterPath& converter_path;
  const std::string& m3u8_url;
  const std::string& output_path;
  const std::filesystem::path& folder;
  const std::atomic<bool>& cancel;
  double duration_secs;
  const TestCaFile& test_ca_file;
};

[[nodiscard]] std::expected<void, std::string> download_hls_stream(const StreamDownload& job);

}  // namespace sablo::m3u8
