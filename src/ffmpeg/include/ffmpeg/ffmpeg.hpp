#pragma once
// The converter: where it lives under the application data folder, whether it is there, and fetching
// it as a ZIP archive whose SHA-256 digest must match the configured one before it is opened.

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace sablo::ffmpeg {

// The application data folder as the shell's path resolver gave it, or its failure.
using AppDataDir = std::expected<std::filesystem::path, std::string>;

// "resources/exec/ffmpeg" under the application data folder; nothing is read or created. Fails only
// when the folder could not be resolved, with the resolver's text.
[[nodiscard]] std::expected<std::filesystem::path, std::string> get_ffmpeg_path(const AppDataDir& app_data_dir);

struct FfmpegStatus {
  bool is_available = false;
  std::optional<std::string> version;  // "latest" when available
};

// {"is_available": ..., "version": "latest" | null}, in this order.
[[nodiscard]] nlohmann::ordered_json to_json(const FfmpegStatus& status);

// Anything at the converter's path (a folder too) counts as available; nothing is run or opened.
[[nodiscard]] FfmpegStatus check_ffmpeg(const AppDataDir& app_data_dir);

// The two settings that say where the archive comes from and what it must be.
struct ConverterSource {
  std::string download_base;   // ffmpeg_download_base: the archive path is appended as it stands
  std::string archive_sha256;  // ffmpeg_archive_sha256: 64 hexadecimal digits, either case
};

// Downloads the archive, verifies its digest, takes out the first entry whose recorded name ends with
// "ffmpeg" and installs it as the converter under a temporary name renamed into place. test_ca_file is
// the CA a test harness names, trusted in place of the system's; verification always stays on.
// Errors are the texts the web UI shows ("Failed to download FFmpeg: ...", and so on).
[[nodiscard]] std::expected<void, std::string> download_ffmpeg(
    const AppDataDir& app_data_dir, const ConverterSource& source,
    const std::optional<std::filesystem::path>& test_ca_file = std::nullopt);

}  // namespace sablo::ffmpeg
