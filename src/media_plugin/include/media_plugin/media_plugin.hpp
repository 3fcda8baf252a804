#pragma once
// The plugin "media": loads the media-session library at start-up, forwards its reports to the page as
// "media-update", and releases it on shutdown_dll or at the first exit request.

#include "appshell/app.hpp"
#include "appshell/plugin.hpp"

#include <expected>
#include <string>

namespace sablo::media {

[[nodiscard]] appshell::Plugin make_media_plugin();

[[nodiscard]] std::expected<void, std::string> setup_media_plugin(appshell::App& app);
void handle_exit_request(appshell::App& app, appshell::RunEvent& event);
// Unregisters and unloads the library now; success when none is loaded.
[[nodiscard]] std::expected<void, std::string> shutdown_dll();

// Called by the library on its own threads with the JSON text of its report.
extern "C" void media_update_callback(const char* text);

}  // namespace sablo::media
