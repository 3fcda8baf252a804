#pragma once
// The window-state file and the decisions of a restore, apart from the windows themselves.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace appshell {

struct WindowState {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t prev_x = 0;  // the position of the window while it was last neither maximised nor full screen
  std::int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  friend bool operator==(const WindowState&, const WindowState&) = default;
};

using WindowStates = std::map<std::string, WindowState, std::less<>>;

// One object keyed by window label; the ten fields in their fixed order; two-space indentation.
[[nodiscard]] std::string window_states_text(const WindowStates& states);
// A text that is not such an object gives no states; an entry with a missing or mistyped field is skipped.
[[nodiscard]] WindowStates parse_window_states(std::string_view text);

struct Area {
  int x, y, width, height;
};

struct RestorePlan {
  std::optional<std::pair<int, int>> size;
  std::optional<std::pair<int, int>> position;
  std::optional<bool> decorated;
  bool maximize = false;
  bool fullscreen = false;
  bool show = false;  // never hide: a window saved hidden could be reached only through a second launch
  friend bool operator==(const RestorePlan&, const RestorePlan&) = default;
};

// What to apply of `state` for these flags; a position that puts the window on no monitor is dropped.
[[nodiscard]] RestorePlan plan_restore(const WindowState& state, unsigned flags, const std::vector<Area>& monitors);

}  // namespace appshell
