#pragma once
// The eight native commands of the web UI, over bodies that their modules provide.

#include "commands/command_table.hpp"
#include "commands/set_appearance.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <string>

namespace sablo {

// The bodies of the commands. Results that are records (FfmpegStatus, the list of PlaylistVariant) come as
// their JSON form; a body's error text reaches the web UI unchanged.
struct NativeCommandBodies {
  std::function<std::expected<void, std::string>(appshell::Window&, std::string_view theme,
                                                 std::string_view appearance)>
      set_appearance = &sablo::set_appearance;
  std::function<std::expected<void, std::string>()> shutdown_dll;
  std::function<void(const std::string& path)> show_file;
  std::function<nlohmann::json(appshell::App&)> check_ffmpeg;
  std::function<std::expected<void, std::string>(appshell::App&)> download_ffmpeg;
  std::function<std::expected<nlohmann::json, std::string>(const std::string& m3u8_url)> get_m3u8_playlists;
  std::function<std::expected<void, std::string>(appshell::App&, const std::string& m3u8_url,
                                                 const std::string& output_path, double duration_secs)>
      process_video;
  std::function<void(const std::string& path)> cancel_download;
};

// The table's entries for the eight commands; set_appearance and shutdown_dll run on the main thread,
// the others as tasks.
[[nodiscard]] std::vector<CommandEntry> native_commands(NativeCommandBodies bodies);

}  // namespace sablo
