#pragma once
// The key-value store plugin "store": JSON object files in the application data folder, opened by
// plain file name, kept in memory and written whole on save.

#include "appshell/plugin.hpp"

namespace appshell {

[[nodiscard]] Plugin make_store_plugin();

}  // namespace appshell
