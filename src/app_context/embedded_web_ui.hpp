#pragma once
// The web UI's build, compressed into the program.

#include "appshell/assets.hpp"

#include <span>

namespace sablo {

// Generated from build/client when the program is built.
[[nodiscard]] std::span<const appshell::EmbeddedFile> embedded_web_files();

// The one table over those files, for the application's whole life.
[[nodiscard]] const appshell::AssetTable& embedded_web_ui();

}  // namespace sablo
