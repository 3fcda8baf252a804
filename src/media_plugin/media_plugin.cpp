#include "media_plugin/media_plugin.hpp"

#include "base/utf8.hpp"
#include "cantabel/cantabel.h"
#include "media_library.hpp"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

namespace sablo::media {

namespace {

// The library's own declarations type what is looked up, so a change of its interface fails to compile.
using RegisterCallbackFn = decltype(&RegisterCallback);
using UnregisterCallbackFn = decltype(&UnregisterCallback);

// Each lock guards its own slot only; no code holds both. The callback takes only the handle's lock, so
// it can finish while the main thread holds the library's lock inside UnregisterCallback.
struct AppHandleSlot {
  std::mutex mutex;
  appshell::App* app = nullptr;
};

struct LibrarySlot {
  std::mutex mutex;
  base::LoadedLibrary library;
};

// Leaked on purpose: the library's threads may call in until the process ends.
AppHandleSlot& media_app_handle() {
  static auto* slot = new AppHandleSlot;
  return *slot;
}

LibrarySlot& media_library() {
  static auto* slot = new LibrarySlot;
  return *slot;
}

bool media_cleanup_done = false;

enum class Report { Quiet, Lines };

// Takes the library out of its slot, unregisters and unloads it. The caller holds the slot's lock.
std::expected<void, std::string> release_library(base::LoadedLibrary& slot, Report report) {
  base::LoadedLibrary library = std::move(slot);
  if (!library) return {};
  try {
    auto unregister = find_export(library, "UnregisterCallback");
    if (!unregister) {
      library.reset();
      if (report == Report::Lines) {
        std::printf("Failed to get UnregisterCallback function\n");
        std::printf("DLL unloaded successfully\n");
      }
      return std::unexpected("Failed to get UnregisterCallback function");
    }
    std::printf("Calling UnregisterCallback...\n");
    reinterpret_cast<UnregisterCallbackFn> (*unregister)();
    library.reset();
    std::printf("DLL unloaded successfully\n");
    return {};
  } catch (...) {
    library.reset();
    if (report == Report::Lines) std::printf("DLL cleanup panicked\n");
    return std::unexpected("DLL cleanup panicked");
  }
}

}  // namespace

extern "C" void media_update_callback(const char* text) {
  try {
    if (!text) {
      std::printf("Warning: Received null pointer in callback\n");
      return;
    }
    std::string_view report(text, std::strlen(text));
    if (auto error = base::utf8_error(report)) {
      std::printf("Failed to convert DLL data to string: %s\n", error->c_str());
      return;
    }
    auto& slot = media_app_handle();
    std::lock_guard lock(slot.mutex);
    // The emit posts to the main loop and returns: it never waits for the main thread.
    if (slot.app) slot.app->emit("media-update", nlohmann::json(std::string(report)));
  } catch (...) {
    std::printf("DLL callback panicked\n");
  }
}

std::expected<void, std::string> setup_media_plugin(appshell::App& app) {
  {
    auto& slot = media_app_handle();
    std::lock_guard lock(slot.mutex);
    slot.app = &app;
  }
  auto library = load_media_library(app.resource_dir());
  if (!library) {
    std::printf("Failed to load DLL: %s\n", library.error().c_str());
    return {};
  }
  std::printf("Successfully loaded DLL\n");
  auto register_callback = find_export(*library, "RegisterCallback");
  if (!register_callback) {
    std::printf("Failed to get RegisterCallback function: %s\n", register_callback.error().c_str());
    return {};
  }
  std::printf("Registering callback...\n");
  reinterpret_cast<RegisterCallbackFn> (*register_callback)(&media_update_callback);
  std::printf("Successfully registered callback\n");
  auto& slot = media_library();
  std::lock_guard lock(slot.mutex);
  slot.library = std::move(*library);
  return {};
}

std::expected<void, std::string> shutdown_dll() {
  auto& slot = media_library();
  std::lock_guard lock(slot.mutex);
  return release_library(slot.library, Report::Quiet);
}

void handle_exit_request(appshell::App& app, appshell::RunEvent& event) {
  if (event.kind != appshell::RunEvent::Kind::ExitRequested) return;
  std::printf("ExitRequested event received\n");
  if (media_cleanup_done) return;
  media_cleanup_done = true;
  event.exit_requested->prevent_exit();
  {
    auto& slot = media_library();
    std::lock_guard lock(slot.mutex);
    (void)release_library(slot.library, Report::Lines);
  }
  std::printf("Exiting app\n");
  app.request_exit(0);
}

appshell::Plugin make_media_plugin() {
  return appshell::Plugin{.name = "media", .setup = setup_media_plugin, .on_event = handle_exit_request};
}

}  // namespace sablo::media
