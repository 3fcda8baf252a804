#pragma once
// Waits on a file that another process writes, woken by the kernel's notice of each change in its folder
// instead of a clock; the bound only ends a test whose writer never comes.

#include "base/handles.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

namespace sablo::test {

// Waits until `ready` holds: checked at once and after every write, close or rename in the folder of
// `file`; false if the bound passed first.
[[nodiscard]] inline bool wait_for_file(const std::filesystem::path& file, const std::function<bool()>& ready,
                                        std::chrono::milliseconds bound = std::chrono::minutes(1)) {
  // The watch is in place before the first check, so a change between the two is not missed. A user's
  // inotify instances are few and shared by every process (each bus daemon holds one): without one the
  // wait looks again every 50 ms.
  base::UniqueFd watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (watch && ::inotify_add_watch(watch.get(), file.parent_path().c_str(),
                                   IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
    watch.reset();
  }
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!ready()) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (!watch) left = std::min(left, std::chrono::milliseconds(50));
    pollfd changed{watch.get(), POLLIN, 0};
    if (::poll(&changed, watch ? 1 : 0, static_cast<int>(left.count())) > 0) {
      char events[4096];
      while (::read(watch.get(), events, sizeof events) > 0) {
      }
    }
  }
  return true;
}

}  // namespace sablo::test
