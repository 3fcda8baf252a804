// The trailing debounce: a burst of requests gives one report, 200 ms (here: the test delay) after the last.
#include <gtest/gtest.h>

#include <thread>

#include "fixture.hpp"
#include "library.hpp"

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
  std::this_thread::sleep_for(kDelay * 3);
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
  std::this_thread::sleep_for(kDelay * 2);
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
