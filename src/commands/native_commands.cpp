/*
 * Wraps each body in NativeCommandBodies into a CommandEntry. The entry's lambda owns its body. It
 * reads the named arguments with command_arg in a fixed order and rejects on the first one that is
 * missing or has the wrong type. It then turns the body's outcome into a CommandResult, through
 * settled where the body returns nothing. Of these entries, only set_appearance uses the calling
 * window.
 */
#include "commands/native_commands.hpp"

#include "commands/command_args.hpp"

namespace sablo {

namespace {

// The window is injected before the JSON arguments are read.
constexpr std::string_view kNoWindow = "the calling window could not be determined";

// show_file and cancel_download: one text argument `path`, no failure of their own.
CommandEntry path_task(std::string name, std::function<void(const std::string&)> body) {
  return {std::move(name), RunsOn::Task, [body = std::move(body)](const CommandCall& call) -> CommandResult {
            const auto path = command_arg<std::string>(call, "path");
            if (!path) return std::unexpected(path.error());
            // The body reports nothing back, so once path is a text the call always resolves with
            // null.
            body(*path);
            return nlohmann::json(nullptr);
          }};
}

}  // namespace

std::vector<CommandEntry> native_commands(NativeCommandBodies bodies) {
  std::vector<CommandEntry> entries;
  entries.push_back({"set_appearance", RunsOn::MainThread,
                     [body = std::move(bodies.set_appearance)](const CommandCall& call) -> CommandResult {
                       // The window is checked before the arguments, so a call without a window
                       // gets this text even when its arguments are also wrong.
                       if (!call.window) return std::unexpected(std::string(kNoWindow));
                       const auto theme = command_arg<std::string>(call, "theme");
                       if (!theme) return std::unexpected(theme.error());
                       const auto appearance = command_arg<std::string>(call, "appearance");
                       if (!appearance) return std::unexpected(appearance.error());
                       return settled(body(*call.window, *theme, *appearance));
                     }});
  entries.push_back({"shutdown_dll", RunsOn::MainThread,
                     [body = std::move(bodies.shutdown_dll)](const CommandCall&) { return settled(body()); }});
  entries.push_back(path_task("show_file", std::move(bodies.show_file)));
  entries.push_back(
      {"check_ffmpeg", RunsOn::Task,
       [body = std::move(bodies.check_ffmpeg)](const CommandCall& call) -> CommandResult { return body(call.app); }});
  entries.push_back(
      {"download_ffmpeg", RunsOn::Task,
       [body = std::move(bodies.download_ffmpeg)](const CommandCall& call) { return settled(body(call.app)); }});
  entries.push_back({"get_m3u8_playlists", RunsOn::Task,
                     [body = std::move(bodies.get_m3u8_playlists)](const CommandCall& call) -> CommandResult {
                       // The key is spelled m3u8Url here and in process_video.
                       const auto m3u8_url = command_arg<std::string>(call, "m3u8Url");
                       if (!m3u8_url) return std::unexpected(m3u8_url.error());
                       return body(*m3u8_url);
                     }});
  entries.push_back({"process_video", RunsOn::Task,
                     [body = std::move(bodies.process_video)](const CommandCall& call) -> CommandResult {
                       const auto m3u8_url = command_arg<std::string>(call, "m3u8Url");
                       if (!m3u8_url) return std::unexpected(m3u8_url.error());
                       const auto output_path = command_arg<std::string>(call, "outputPath");
                       if (!output_path) return std::unexpected(output_path.error());
                       // durationSecs may be an integer or a fraction in the JSON; a string such
                       // as "30" is rejected.
                       const auto duration_secs = command_arg<double>(call, "durationSecs");
                       if (!duration_secs) return std::unexpected(duration_secs.error());
                       return settled(body(call.app, *m3u8_url, *output_path, *duration_secs));
                     }});
  entries.push_back(path_task("cancel_download", std::move(bodies.cancel_download)));
  return entries;
}

}  // namespace sablo
