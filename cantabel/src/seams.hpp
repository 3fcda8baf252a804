#pragma once
// What tests may change: the tick and the debounce delay (also from the environment, for the loaded
// library: CANTABEL_TICK_MS and CANTABEL_DEBOUNCE_MS), the media source, and failing thread starts; and
// what they may read: the threads still running.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "media/media_source.hpp"

namespace cantabel {

inline constexpr int kRefreshTicks = 30;

[[nodiscard]] std::chrono::milliseconds TickPause() noexcept;
[[nodiscard]] std::chrono::milliseconds DebounceDelay() noexcept;
void ApplyTimingFromEnvironment() noexcept;
void SetTimingForTests(std::chrono::milliseconds tick, std::chrono::milliseconds debounce) noexcept;

using MediaSourceFactory = std::shared_ptr<MediaSource> (*)();
// The MPRIS back-end unless a test installed another.
[[nodiscard]] std::shared_ptr<MediaSource> MakeMediaSource();
void SetMediaSourceFactoryForTests(MediaSourceFactory factory) noexcept;

// Starts a joinable thread; raises std::system_error as std::thread does when it cannot start one.
[[nodiscard]] std::thread StartThread(std::function<void()> body);
void FailThreadStartsForTests(int count) noexcept;
// How many threads StartThread started are still running their body: none once a teardown has joined them
// all, so that nothing of the library can run any more.
[[nodiscard]] int RunningThreadsForTests() noexcept;

}  // namespace cantabel
