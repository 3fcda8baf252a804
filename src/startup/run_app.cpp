/*
 * Builds the AppContext on its own thread and exits with status 101 if that fails. It then
 * registers the setup callback, plugins, window handler and command table on an appshell::Builder,
 * and runs it with the context's config. Native command bodies are closures that capture the
 * ffmpeg download source and an optional test CA file, both taken from the context. Credential
 * commands are added to the same table, and a single shared table serves every invoke. Platform
 * needs are checked only after setup succeeds, on a task handed to app.spawn.
 */
#include "startup/run_app.hpp"

#include "commands/command_table.hpp"
#include "commands/credential_commands.hpp"
#include "commands/native_commands.hpp"
#include "context_thread.hpp"
#include "desktop/setup_app.hpp"
#include "desktop/window_handlers.hpp"
#include "ffmpeg/ffmpeg.hpp"
#include "m3u8downloader/commands.hpp"
#include "m3u8downloader/show_file.hpp"
#include "media_plugin/media_plugin.hpp"
#include "platform_needs.hpp"

#include "appshell/app.hpp"
#include "appshell/builder.hpp"
#include "appshell/plugins/clipboard.hpp"
#include "appshell/plugins/deep_link.hpp"
#include "appshell/plugins/dialog.hpp"
#include "appshell/plugins/http.hpp"
#include "appshell/plugins/notification.hpp"
#include "appshell/plugins/process.hpp"
#include "appshell/plugins/shell.hpp"
#include "appshell/plugins/single_instance.hpp"
#include "appshell/plugins/store.hpp"
#include "appshell/plugins/updater.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace sablo {

namespace {

// Exit status used both when the context cannot be built and when the run fails.
constexpr int kStartFailure = 101;

NativeCommandBodies command_bodies(const AppContext& context) {
  NativeCommandBodies bodies;
  bodies.shutdown_dll = media::shutdown_dll;
  bodies.show_file = m3u8::show_file;
  bodies.check_ffmpeg = [](appshell::App& app) {
    return nlohmann::json(ffmpeg::to_json(ffmpeg::check_ffmpeg(app.app_data_dir())));
  };
  // The converter source is read from the context's service table once, here, and copied by value
  // into the download closure.
  ffmpeg::ConverterSource source{context.service("ffmpeg_download_base"), context.service("ffmpeg_archive_sha256")};
  std::optional<std::filesystem::path> test_ca;
  // test_ca is set only when the config has a test section with a non-empty ca_file. The download,
  // playlist and process bodies all capture this same value, which is nullopt otherwise.
  if (context.config.test && !context.config.test->ca_file.empty()) test_ca = context.config.test->ca_file;
  bodies.download_ffmpeg = [source, test_ca](appshell::App& app) {
    return ffmpeg::download_ffmpeg(app.app_data_dir(), source, test_ca);
  };
  bodies.get_m3u8_playlists = [test_ca](const std::string& url) -> std::expected<nlohmann::json, std::string> {
    auto variants = m3u8::get_m3u8_playlists(url, test_ca);
    if (!variants) return std::unexpected(variants.error());
    return nlohmann::json(m3u8::to_json(*variants));
  };
  bodies.process_video = [test_ca](appshell::App& app, const std::string& url, const std::string& output_path,
                                   double duration_secs) {
    // The converter path is resolved each time process_video calls this lambda, not once when the
    // command is registered.
    auto converter = [&app] { return ffmpeg::get_ffmpeg_path(app.app_data_dir()); };
    return m3u8::process_video(app, converter, url, output_path, duration_secs, test_ca);
  };
  bodies.cancel_download = m3u8::cancel_download;
  return bodies;
}

// Downloads still running when the program exits (tray Quit, SIGTERM, an update's restart) are cancelled
// as cancel_download would: no transfer, converter, working folder or partial output outlives it.
appshell::Plugin download_exit_plugin() {
  appshell::Plugin plugin;
  plugin.name = "downloads";
  // Only the Exit event triggers the cancellation; every other event kind is ignored.
  plugin.on_event = [](appshell::App&, appshell::RunEvent& event) {
    if (event.kind == appshell::RunEvent::Kind::Exit) m3u8::cancel_all_downloads();
  };
  return plugin;
}

}  // namespace

void run_app() {
  auto context = create_app_context_on_thread();
  if (!context) {
    // Each of the two error kinds gets its own message. In both cases the process exits before the
    // builder, any plugin or any window exists.
    if (context.error().kind == ContextThreadError::Kind::ThreadNotStarted)
      std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", context.error().text.c_str());
    else
      std::fprintf(stderr, "failed to create the generated context: %s\n", context.error().text.c_str());
    std::exit(kStartFailure);
  }

  appshell::Builder builder;
  builder.setup([](appshell::App& app) {
    auto done = setup_app(app, appshell::make_updater_plugin);
    // The needs check is spawned only when setup_app reports success. The setup result is returned
    // to the builder unchanged either way.
    if (done) {
      app.spawn([] {
        for (const auto& line : missing_platform_needs()) std::fprintf(stderr, "%s\n", line.c_str());
      });
    }
    return done;
  });
  builder.plugin(appshell::make_single_instance_plugin(on_second_instance));
  builder.plugin(appshell::make_dialog_plugin());
  builder.plugin(appshell::make_http_plugin());
  builder.plugin(appshell::make_shell_plugin());
  builder.plugin(appshell::make_process_plugin());
  builder.plugin(media::make_media_plugin());
  builder.on_window_event(hide_on_close);
  builder.plugin(appshell::make_deep_link_plugin());
  builder.plugin(appshell::make_notification_plugin());
  builder.plugin(appshell::make_clipboard_plugin());
  builder.plugin(appshell::make_store_plugin());
  builder.plugin(download_exit_plugin());
  // command_bodies reads *context here, before run moves its config out. The table is held by
  // shared_ptr, so the invoke closure keeps it alive for as long as the handler exists.
  auto table = std::make_shared<CommandTable>(native_commands(command_bodies(*context)));
  for (auto& entry : credential_commands()) table->add(std::move(entry));
  builder.invoke_handler(
      [table](appshell::App& app, appshell::Invoke& invoke) { return dispatch_command(*table, app, invoke); });

  // context->config is moved into run, so the context's config must not be used after this line.
  auto ran = std::move(builder).run(std::move(context->config));
  if (!ran) {
    std::fprintf(stderr, "error while running the application: %s\n", ran.error().c_str());
    std::exit(kStartFailure);
  }
}

}  // namespace sablo
