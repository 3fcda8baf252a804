#pragma once
// Window state kept across runs: size, position, maximised, visible, decorations and full screen of every
// window, saved when the application exits and restored when the plugin is added.

#include "appshell/plugin.hpp"

#include <string>
#include <vector>

namespace appshell {

namespace state_flags {
inline constexpr unsigned kSize = 1, kPosition = 2, kMaximized = 4, kVisible = 8, kDecorations = 16, kFullscreen = 32,
                          kAll = 63;
}

struct WindowStateOptions {
  unsigned flags = state_flags::kAll;           // the kinds of state that are restored
  std::vector<std::string> denylist;            // labels of windows left alone
  bool skip_initial_state = false;              // leave existing windows as they are when the plugin is added
  std::string filename = ".window-state.json";  // in the application data folder
};

[[nodiscard]] Plugin make_window_state_plugin(WindowStateOptions options = {});

}  // namespace appshell
