/*
 * Converts a map of window states to and from JSON text, and turns one saved state into the set of
 * steps a restore should take. Writing emits every label's ten fields in a fixed order. Reading
 * keeps only the entries whose fields are all present and fit their C++ types, so a partly damaged
 * file still yields its good entries. Planning uses the caller's flags and the monitor rectangles:
 * a saved size counts only when both sides are nonzero, and a saved position is kept only if the
 * window it places overlaps some monitor.
 */
#include "window_state_file.hpp"

#include "appshell/plugins/window_state.hpp"
#include "base/json_reader.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace appshell {

namespace {

using nlohmann::ordered_json;

// Reads one boolean or integer field and returns nullopt when the key is absent, when the JSON
// type differs, or when the number does not fit T. For example, "width": -1 read as uint32_t gives
// nullopt.
template <typename T>
std::optional<T> field(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) return std::nullopt;
    return it->get<bool>();
  } else {
    if (!it->is_number_integer()) return std::nullopt;
    // An unsigned JSON value above the int64 maximum (2^63 or more) would wrap in
    // get<std::int64_t>, so it is refused before the conversion.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max())
      return std::nullopt;
    auto value = it->get<std::int64_t>();
    // For uint32_t this accepts 0 to 4294967295, and for int32_t the signed 32-bit range;
    // 5000000000 read as uint32_t fails here.
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(value);
  }
}

// All ten fields are required. The WindowState defaults never fill a missing field, so such an
// entry yields nullopt.
std::optional<WindowState> parse_state(const nlohmann::json& object) {
  if (!object.is_object()) return std::nullopt;
  auto width = field<std::uint32_t>(object, "width");
  auto height = field<std::uint32_t>(object, "height");
  auto x = field<std::int32_t>(object, "x");
  auto y = field<std::int32_t>(object, "y");
  auto prev_x = field<std::int32_t>(object, "prev_x");
  auto prev_y = field<std::int32_t>(object, "prev_y");
  auto maximized = field<bool>(object, "maximized");
  auto visible = field<bool>(object, "visible");
  auto decorated = field<bool>(object, "decorated");
  auto fullscreen = field<bool>(object, "fullscreen");
  if (!width || !height || !x || !y || !prev_x || !prev_y || !maximized || !visible || !decorated || !fullscreen)
    return std::nullopt;
  return WindowState{*width, *height, *x, *y, *prev_x, *prev_y, *maximized, *visible, *decorated, *fullscreen};
}

// Rectangles are half-open, so a shared edge does not count: a window at x=1920 beside a monitor
// spanning x 0..1920 gives 1920 < 1920, which is false, so they do not overlap.
bool overlaps(const Area& window, const Area& monitor) {
  return window.x < monitor.x + monitor.width && monitor.x < window.x + window.width &&
         window.y < monitor.y + monitor.height && monitor.y < window.y + window.height;
}

}  // namespace

std::string window_states_text(const WindowStates& states) {
  // ordered_json keeps insertion order, so the fields come out as listed below. The labels come
  // out sorted, because they are iterated from a std::map.
  ordered_json file = ordered_json::object();
  for (const auto& [label, s] : states) {
    file[label] = ordered_json{{"width", s.width},
                               {"height", s.height},
                               {"x", s.x},
                               {"y", s.y},
                               {"prev_x", s.prev_x},
                               {"prev_y", s.prev_y},
                               {"maximized", s.maximized},
                               {"visible", s.visible},
                               {"decorated", s.decorated},
                               {"fullscreen", s.fullscreen}};
  }
  return file.dump(2);
}

WindowStates parse_window_states(std::string_view text) {
  WindowStates states;
  auto file = base::read_json(text);
  // Unparsable text or a top-level value that is not an object gives an empty map rather than an
  // error.
  if (!file || !file->is_object()) return states;
  for (const auto& [label, value] : file->items())
    if (auto state = parse_state(value)) states.emplace(label, *state);
  return states;
}

RestorePlan plan_restore(const WindowState& state, unsigned flags, const std::vector<Area>& monitors) {
  using namespace state_flags;
  RestorePlan plan;
  // A zero width or height means no size was ever recorded. Such a state restores no size and
  // tests its position as a single point.
  bool has_size = state.width > 0 && state.height > 0;
  if ((flags & kSize) && has_size) plan.size = {static_cast<int>(state.width), static_cast<int>(state.height)};
  if (flags & kPosition) {
    // A maximised or full-screen window goes back to where it was before, then grows from there.
    bool grown = state.maximized || state.fullscreen;
    // For a maximised state with x=0 and prev_x=100, the test rectangle starts at 100. With no
    // saved size it is 1x1, so only the top-left corner must lie on a monitor.
    Area area{grown ? state.prev_x : state.x, grown ? state.prev_y : state.y,
              has_size ? static_cast<int>(state.width) : 1, has_size ? static_cast<int>(state.height) : 1};
    // With an empty monitor list no position is ever kept.
    if (std::ranges::any_of(monitors, [&](const Area& m) { return overlaps(area, m); }))
      plan.position = {area.x, area.y};
  }
  if (flags & kDecorations) plan.decorated = state.decorated;
  // Maximise, full screen and show are each applied only when both the flag asks for it and the
  // saved state had it.
  plan.maximize = (flags & kMaximized) && state.maximized;
  plan.fullscreen = (flags & kFullscreen) && state.fullscreen;
  plan.show = (flags & kVisible) && state.visible;
  return plan;
}

}  // namespace appshell
