#pragma once
// The converter phase: the converter copies the local playlist's streams into the output file.

#include "appshell/emitter.hpp"
#include "m3u8downloader/commands.hpp"

#include <atomic>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace sablo::m3u8 {

struct Conversion {
  appshell::Emitter& emitter;
  const ConverterPath& converter_path;
  const std::string& output_path;
  const std::filesystem::path& folder;  // the converter's working folder
  const std::filesystem::path& local_playlist;
  const std::atomic<bool>& cancel;
  double duration_secs;
};

// The converter's twelve arguments after the program.
[[nodiscard]] std::vector<std::string> converter_arguments(const std::filesystem::path& local_playlist,
                                                           const std::string& output_path);

// Emits 90 to 99 for the converter's progress lines and 100 when it exits with 0.
[[nodiscard]] std::expected<void, std::string> run_conversion(const Conversion& conversion);

}  // namespace sablo::m3u8
