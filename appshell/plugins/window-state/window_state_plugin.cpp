/*
 * Keeps one Tracker per configured window that is not on the denylist, and updates its saved state
 * from placement-change callbacks. At setup each window is restored from the state file unless the
 * initial state is skipped. The file is written on exit and by the save command. Every load reads
 * the file again, and saving merges the trackers into the entries already there. The keeper is
 * created by set_up through App::manage and is fetched later with App::state, so the event hook
 * and the commands depend on setup having run.
 */
#include "appshell/plugins/window_state.hpp"

#include "appshell/app.hpp"
#include "appshell/atomic_file.hpp"
#include "appshell/window.hpp"
#include "window_state_file.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <list>

namespace appshell {

namespace {

// Follows one window, so that its state is known even while it is hidden (GTK forgets a hidden window's
// position).
struct Tracker {
  // Window label, which is also the key of this window's entry in the state file.
  std::string label;
  Window* window = nullptr;
  // Last known state of the window. Because it is kept across hides, it can hold the position of a
  // window that is hidden now.
  WindowState state;
};

struct WindowStateKeeper {
  App* app = nullptr;
  WindowStateOptions options;
  std::list<Tracker> trackers;  // stable addresses for the signal handlers
};

// While the window is hidden, only visibility and decoration are updated, so position and size
// stay as last seen. While it is maximised or full screen, x and y follow the window, but the size
// and prev_x/prev_y keep the last normal placement so that a restore can return there.
void observe(Tracker& tracker) {
  const WindowPlacement now = tracker.window->placement();
  WindowState& s = tracker.state;
  s.visible = now.visible;
  s.decorated = now.decorated;
  if (!s.visible) return;
  s.maximized = now.maximized;
  s.fullscreen = now.fullscreen;
  s.x = now.x;
  s.y = now.y;
  if (s.maximized || s.fullscreen) return;
  // A negative reported size is clamped to 0, which plan_restore treats as "no size".
  s.width = static_cast<std::uint32_t>(std::max(now.width, 0));
  s.height = static_cast<std::uint32_t>(std::max(now.height, 0));
  s.prev_x = now.x;
  s.prev_y = now.y;
}

// Returns each monitor's geometry from the default display, or an empty list when there is no
// display; plan_restore then drops every position.
std::vector<Area> monitor_areas() {
  std::vector<Area> areas;
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0, n = display ? gdk_display_get_n_monitors(display) : 0; i < n; ++i) {
    GdkRectangle r;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &r);
    areas.push_back({r.x, r.y, r.width, r.height});
  }
  return areas;
}

// Decoration, size and position are set before the window is shown; maximise and full screen come
// after the show.
void apply(Window& window, const RestorePlan& plan) {
  if (plan.decorated) window.set_decorated(*plan.decorated);
  if (plan.size) window.set_size(plan.size->first, plan.size->second);
  if (plan.position) window.set_position(plan.position->first, plan.position->second);
  if (plan.show) window.show();
  if (plan.maximize) window.maximize();
  if (plan.fullscreen) window.fullscreen();
}

std::expected<std::filesystem::path, std::string> state_file(const WindowStateKeeper& keeper) {
  auto dir = keeper.app->app_data_dir();
  // The data-directory error passes through unchanged. On success the path is that directory
  // joined with options.filename.
  if (!dir) return dir;
  return *dir / keeper.options.filename;
}

WindowStates load(const WindowStateKeeper& keeper) {
  auto path = state_file(keeper);
  if (!path) return {};
  // Unreadable (a FIFO, a link, too deep) is as good as absent: the window opens as configured.
  auto text = read_regular_file(*path);
  // Both the read and its contents must be present; a missing path, a failed read or empty
  // contents all give an empty map.
  return text && *text ? parse_window_states(**text) : WindowStates{};
}

std::expected<void, std::string> save(WindowStateKeeper& keeper) {
  auto path = state_file(keeper);
  if (!path) return std::unexpected(path.error());
  // Windows of other runs keep their entries; a file that cannot be parsed is replaced.
  WindowStates states = load(keeper);
  for (auto& tracker : keeper.trackers) {
    // The trackers are refreshed first so that the file gets the current placement and not the
    // last callback's.
    observe(tracker);
    states[tracker.label] = tracker.state;
  }
  return write_file_atomically(*path, window_states_text(states));
}

void restore(WindowStateKeeper& keeper, Tracker& tracker, unsigned flags) {
  WindowStates states = load(keeper);
  auto it = states.find(tracker.label);
  // Without a saved entry nothing is applied; the tracker just records the window as it is now.
  if (it == states.end()) return observe(tracker);
  apply(*tracker.window, plan_restore(it->second, flags, monitor_areas()));
  // GTK reports the new geometry only once the window system has applied it (a configure event).
  tracker.state = it->second;
  // Visibility is taken from the window itself, because the plan may not have shown it.
  tracker.state.visible = tracker.window->is_visible();
}

// Returns null for an unknown label, which includes denylisted windows and labels with no window.
Tracker* tracker_of(WindowStateKeeper& keeper, std::string_view label) {
  auto it = std::ranges::find(keeper.trackers, label, &Tracker::label);
  return it == keeper.trackers.end() ? nullptr : &*it;
}

std::expected<void, std::string> set_up(App& app, const WindowStateOptions& options) {
  auto& keeper = app.manage<WindowStateKeeper>(WindowStateKeeper{&app, options, {}});
  for (const auto& config : app.config().windows) {
    if (std::ranges::find(options.denylist, config.label) != options.denylist.end()) continue;
    Window* window = app.window(config.label);
    if (!window) continue;
    // Each new tracker goes at the end of the std::list; earlier elements keep their addresses, so
    // the reference captured on the next line stays valid.
    auto& tracker = keeper.trackers.emplace_back(Tracker{config.label, window, {}});
    window->on_placement_change([&tracker] { observe(tracker); });
    if (options.skip_initial_state)
      observe(tracker);
    else
      restore(keeper, tracker, options.flags);
  }
  // Setup always succeeds; windows that cannot be tracked are skipped quietly.
  return {};
}

}  // namespace

Plugin make_window_state_plugin(WindowStateOptions options) {
  Plugin plugin{.name = "window-state"};
  plugin.setup = [options](App& app) { return set_up(app, options); };
  plugin.on_event = [](App& app, RunEvent& event) {
    if (event.kind != RunEvent::Kind::Exit) return;
    // A failed save on exit is only reported on stderr and does not change the exit.
    if (auto saved = save(app.state<WindowStateKeeper>()); !saved)
      std::fprintf(stderr, "cannot save the window state: %s\n", saved.error().c_str());
  };
  plugin.commands["filename"] = [](App& app, Invoke& invoke, const auto&) {
    invoke.responder.resolve(app.state<WindowStateKeeper>().options.filename);
  };
  plugin.commands["save_window_state"] = [](App& app, Invoke& invoke, const auto&) {
    auto saved = save(app.state<WindowStateKeeper>());
    saved ? invoke.responder.resolve(nullptr) : invoke.responder.reject(saved.error());
  };
  plugin.commands["restore_state"] = [](App& app, Invoke& invoke, const auto&) {
    auto& keeper = app.state<WindowStateKeeper>();
    // A missing label reads as an empty string and is looked up like any other label.
    Tracker* tracker = tracker_of(keeper, invoke.args.value("label", std::string()));
    if (!tracker) return invoke.responder.reject("window not found");
    // Without a "flags" argument, the plugin's configured flags apply.
    restore(keeper, *tracker, invoke.args.value("flags", keeper.options.flags));
    invoke.responder.resolve(nullptr);
  };
  return plugin;
}

}  // namespace appshell
