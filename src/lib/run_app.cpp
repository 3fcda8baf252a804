/*
 * Builds the application in order: plugins, then a command table shared with the invoke handler,
 * then a context created on its own thread. It then runs the builder with that context's config. A
 * failure to create the context or to run prints to stderr and exits with code 101.
 */
#include "run_app.hpp"

#include "command_table.hpp"
#include "context_thread.hpp"
#include "m3u8downloader/commands.hpp"
#include "media_plugin.hpp"
#include "native_commands.hpp"

#include "appshell/app.hpp"
#include "appshell/plugins/clipboard.hpp"
#include "appshell/plugins/dialog.hpp"
#include "appshell/plugins/http.hpp"
#include "appshell/plugins/notification.hpp"
#include "appshell/plugins/shell.hpp"
#include "appshell/plugins/store.hpp"
#include "appshell/plugins/updater.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace sablo {

namespace {

constexpr int kStartFailure = 101;

// Binds the native command bodies to the media and m3u8 functions; the playlist body turns the
// variants into JSON and passes errors through unchanged.
NativeCommandBodies command_bodies() {
  NativeCommandBodies bodies;
  bodies.shutdown_dll = media::shutdown_dll;
  bodies.get_m3u8_playlists = [](const std::string& url) -> std::expected<nlohmann::json, std::string> {
    auto variants = m3u8::get_m3u8_playlists(url);
    if (!variants) return std::unexpected(variants.error());
    return nlohmann::json(m3u8::to_json(*variants));
  };
  bodies.cancel_download = m3u8::cancel_download;
  return bodies;
}

}  // namespace

void run_app() {
  appshell::Builder builder;
  builder.plugin(appshell::make_dialog_plugin());
  builder.plugin(appshell::make_http_plugin());
  builder.plugin(appshell::make_shell_plugin());
  builder.plugin(media::make_media_plugin());
  builder.plugin(appshell::make_notification_plugin());
  builder.plugin(appshell::make_clipboard_plugin());
  builder.plugin(appshell::make_store_plugin());
  // Registered by the setup hook once that exists.
  builder.plugin(appshell::make_updater_plugin());
  // Held by shared_ptr so every copy of the handler lambda shares the one table and keeps it
  // alive.
  auto table = std::make_shared<CommandTable>(native_commands(command_bodies()));
  builder.invoke_handler(
      [table](appshell::App& app, appshell::Invoke& invoke) { return dispatch_command(*table, app, invoke); });

  auto context = create_app_context_on_thread();
  // The message names the failing step: either the thread did not start or the context itself
  // failed.
  if (!context) {
    if (context.error().kind == ContextThreadError::Kind::ThreadNotStarted)
      std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", context.error().text.c_str());
    else
      std::fprintf(stderr, "failed to create the generated context: %s\n", context.error().text.c_str());
    std::exit(kStartFailure);
  }
  // The builder is moved into run and is not used afterwards.
  auto ran = std::move(builder).run(std::move(context->config));
  if (!ran) {
    std::fprintf(stderr, "error while running the application: %s\n", ran.error().c_str());
    std::exit(kStartFailure);
  }
}

}  // namespace sablo
