/*
 * Holds the test seams as atomics that production code reads and tests overwrite: the tick and
 * debounce periods, an optional media source factory, a number of thread starts to fail, and a
 * count of running threads. ApplyTimingFromEnvironment lets the environment override both timings.
 * StartThread counts each thread from just before it starts until its body returns.
 */
#include "src/seams.hpp"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "media/mpris/mpris_source.hpp"

namespace cantabel {
namespace {

std::atomic<int> g_tickMs = 1000;
std::atomic<int> g_debounceMs = 200;
std::atomic<MediaSourceFactory> g_sourceFactory = nullptr;
std::atomic<int> g_failingThreadStarts = 0;
std::atomic<int> g_runningThreads = 0;

void Apply(const char* variable, std::atomic<int>& target) {
  const char* text = std::getenv(variable);
  if (!text) return;
  int value = 0;
  const auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
  // Only a whole positive decimal is taken. "250" sets 250, while "250ms", "0", "-5" or an empty
  // value leave the target unchanged.
  if (error == std::errc{} && *end == '\0' && value > 0) target = value;
}

}  // namespace

std::chrono::milliseconds TickPause() noexcept { return std::chrono::milliseconds(g_tickMs.load()); }
std::chrono::milliseconds DebounceDelay() noexcept { return std::chrono::milliseconds(g_debounceMs.load()); }

void ApplyTimingFromEnvironment() noexcept {
  Apply("CANTABEL_TICK_MS", g_tickMs);
  Apply("CANTABEL_DEBOUNCE_MS", g_debounceMs);
}

void SetTimingForTests(std::chrono::milliseconds tick, std::chrono::milliseconds debounce) noexcept {
  g_tickMs = static_cast<int>(tick.count());
  g_debounceMs = static_cast<int>(debounce.count());
}

std::shared_ptr<MediaSource> MakeMediaSource() {
  if (const MediaSourceFactory factory = g_sourceFactory.load()) return factory();
  return MakeMprisSource();
}

void SetMediaSourceFactoryForTests(MediaSourceFactory factory) noexcept { g_sourceFactory = factory; }

std::thread StartThread(std::function<void()> body) {
  int remaining = g_failingThreadStarts.load();
  // One failure is taken only while the count is positive. A failed exchange reloads `remaining`
  // and retries, so concurrent starts each consume a distinct failure.
  while (remaining > 0 && !g_failingThreadStarts.compare_exchange_weak(remaining, remaining - 1)) {
  }
  // remaining is still positive only when this call consumed a failure, so the call throws as
  // std::thread would.
  if (remaining > 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  // The count rises before the thread exists so a started body is never missed, and the catch
  // undoes it when the thread cannot start.
  ++g_runningThreads;
  try {
    return std::thread([body = std::move(body)] {
      body();
      --g_runningThreads;
    });
  } catch (...) {
    --g_runningThreads;
    throw;
  }
}

void FailThreadStartsForTests(int count) noexcept { g_failingThreadStarts = count; }

int RunningThreadsForTests() noexcept { return g_runningThreads.load(); }

}  // namespace cantabel
