// The trailing debounce: a burst of requests gives one report, 200 ms (here: the test delay) after the last.
#include <gtest/gtest.h>

#include <list>
#include <thread>

#include "fixture.hpp"
#include "src/library.hpp"

namespace cantabel::testing {
namespace {

constexpr auto kDelay = 100ms;

class DebounceTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    SetTimingForTests(1000ms, kDelay);
    add_session("player");
    set_callback(&record_time);
    track_sessions();  // requests a report itself
    EXPECT_TRUE(Reports::wait_for(1));
    Reports::clear();
    times().clear();
  }

  static std::vector<Clock::time_point>& times() {
    static std::vector<Clock::time_point> at;
    return at;
  }
  static void record_time(const char* json) {
    times().push_back(Clock::now());  // reports never overlap here: each runs under g_callbackMutex
    Reports::record(json);
  }

  // Joins every notifier started so far, each in its own time (one still waiting reports at its deadline
  // first): once this returns, every report they could give has been given.
  static void join_notifiers_as_they_end() {
    std::list<NotifierThreadSlot> threads;
    {
      std::lock_guard lock(g_notifierThreadsMutex);
      threads.swap(*g_notifierThreads);
    }
    for (auto& slot : threads) slot.thread.join();
  }
};

TEST_F(DebounceTest, ABurstGivesOneReportAfterTheLastRequest) {
  const auto start = Clock::now();
  ScheduleNotify();
  std::this_thread::sleep_until(start + 40ms);
  ScheduleNotify();
  std::this_thread::sleep_until(start + 80ms);
  const auto last = Clock::now();
  ScheduleNotify();
  ASSERT_TRUE(Reports::wait_for(1));
  join_notifiers_as_they_end();
  ASSERT_EQ(Reports::count(), 1u);
  EXPECT_GE(times()[0] - last, kDelay);
}

TEST_F(DebounceTest, ARequestDuringAReportStartsAnotherReport) {
  static std::atomic<int> calls = 0;
  set_callback(+[](const char* json) {
    if (++calls == 1) ScheduleNotify();  // while the first report runs
    Reports::record(json);
  });
  ScheduleNotify();
  EXPECT_TRUE(Reports::wait_for(2));
}

TEST_F(DebounceTest, UnregisterEndsAWaitingNotifierWithoutAReport) {
  ScheduleNotify();
  UnregisterCallback();
  // The notifier has ended: a report of it would have come before.
  EXPECT_EQ(RunningThreadsForTests(), 0);
  EXPECT_EQ(Reports::count(), 0u);
  std::lock_guard lock(g_notifierThreadsMutex);
  EXPECT_TRUE(g_notifierThreads->empty()) << "every notifier was joined";
}

TEST_F(DebounceTest, AFailedThreadStartDoesNotStopReportsForGood) {
  FailThreadStartsForTests(1);
  EXPECT_THROW(ScheduleNotify(), std::system_error);
  ScheduleNotify();
  EXPECT_TRUE(Reports::wait_for(1));
}

}  // namespace
}  // namespace cantabel::testing
