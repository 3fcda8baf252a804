// Registration, setup, monitor and teardown with the fake source.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <thread>

#include <nlohmann/json.hpp>

#include "fixture.hpp"
#include "src/library.hpp"

namespace cantabel::testing {
namespace {

using ::testing::MatchesRegex;

class LifecycleTest : public LibraryTest {
 protected:
  // Runs UnregisterCallback on a thread of its own.
  std::future<void> unregister_async() {
    return std::async(std::launch::async, [] { UnregisterCallback(); });
  }
};

TEST_F(LifecycleTest, TheFirstReportComesFromTheSetupAndNothingRunsAfterUnregister) {
  const auto session = add_session("player");
  RegisterCallback(&Reports::record);
  ASSERT_TRUE(Reports::wait_for(1));
  EXPECT_EQ(
      Reports::all()[0],
      R"([{"app":"player","artist":"Artist","duration":0,"isPlaying":true,"name":"Title of player","position":0}])");
  UnregisterCallback();
  const std::size_t reports = Reports::count();
  EXPECT_EQ(session->LiveHandlers(), 0);
  EXPECT_EQ(manager_->LiveSessionsChanged(), 0);
  EXPECT_EQ(source_->Shutdowns(), 1);
  EXPECT_EQ(source_->ThreadBalance(), 0);
  // Every thread of the library has ended and no registration is in force: nothing is left to report.
  EXPECT_EQ(RunningThreadsForTests(), 0);
  EXPECT_EQ(Reports::count(), reports);
  EXPECT_FALSE(CurrentManager());
  std::lock_guard lock(g_sessionsMutex);
  EXPECT_TRUE(g_sessions->empty());
}

TEST_F(LifecycleTest, SetupFailuresAreOneLineEachAndUnregisterStillCompletes) {
  struct Case {
    const char* what;
    Result<std::shared_ptr<SessionManager>> answer;
    const char* line;
  };
  const Case cases[] = {
      {"null manager", std::shared_ptr<SessionManager>(),
       "\\[Error\\] RegisterCallback::<lambda_1>::operator \\(\\)::[0-9]+ - Failed to get session manager\n"},
      {"request fails", std::unexpected(SourceError{"no bus"}),
       "\\[Error\\] RegisterCallback::<lambda_1>::operator \\(\\)::[0-9]+ - Failed to initialize session manager: no "
       "bus\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    source_->Edit([&](fake::SourceScript& s) { s.requests = {c.answer}; });
    ::testing::internal::CaptureStderr();
    RegisterCallback(&Reports::record);
    UnregisterCallback();  // joins the setup, so its line is written by now
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), MatchesRegex(c.line));
    EXPECT_EQ(Reports::count(), 0u);
  }
}

TEST_F(LifecycleTest, AFailedThreadSetUpStoresNothing) {
  source_->Edit([](fake::SourceScript& s) { s.init = ThreadInit::Failed; });
  ::testing::internal::CaptureStderr();
  RegisterCallback(&Reports::record);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              MatchesRegex("\\[Error\\] RegisterCallback::[0-9]+ - COM initialization failed\n"));
  EXPECT_EQ(source_->ManagerRequests(), 0);
  std::lock_guard lock(g_callbackMutex);
  EXPECT_EQ(g_mediaCallback, nullptr);
}

std::latch* g_entered = nullptr;
std::latch* g_release = nullptr;

void blocking_callback(const char* json) {
  Reports::record(json);
  if (g_entered && g_release) {
    g_entered->count_down();
    g_release->wait();
  }
}

TEST_F(LifecycleTest, UnregisterWaitsForARunningCallbackAndNoCallFollows) {
  std::latch entered(1), release(1);
  g_entered = &entered;
  g_release = &release;
  add_session("player");
  RegisterCallback(&blocking_callback);
  entered.wait();
  auto unregistered = unregister_async();
  EXPECT_EQ(unregistered.wait_for(300ms), std::future_status::timeout);
  release.count_down();
  unregistered.get();
  const std::size_t reports = Reports::count();
  // Every thread of the library has ended, so no call can follow.
  EXPECT_EQ(RunningThreadsForTests(), 0);
  EXPECT_EQ(Reports::count(), reports);
  g_entered = g_release = nullptr;
}

TEST_F(LifecycleTest, AScanKeepsRunningWhileACallbackHoldsTheCallbackLock) {
  // The lock order: a report releases g_sessionsMutex before it calls the host, so a scan is not held up.
  std::latch entered(1), release(1);
  g_entered = &entered;
  g_release = &release;
  add_session("first");
  RegisterCallback(&blocking_callback);
  entered.wait();
  const auto second = add_session("second");
  auto scanned = std::async(std::launch::async, [&] { manager_->RaiseSessionsChanged(); });
  EXPECT_EQ(scanned.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(second->LiveHandlers(), 3);
  release.count_down();
  UnregisterCallback();
  g_entered = g_release = nullptr;
}

TEST_F(LifecycleTest, UnregisterWaitsForASetupStillRequestingItsManager) {
  source_->request_gate.Close();
  add_session("player");
  RegisterCallback(&Reports::record);
  ASSERT_TRUE(source_->request_gate.WaitEntered());
  auto unregistered = unregister_async();
  EXPECT_EQ(unregistered.wait_for(100ms), std::future_status::timeout);
  source_->request_gate.Open();
  unregistered.get();
  EXPECT_FALSE(CurrentManager()) << "the late setup installed nothing";
  EXPECT_EQ(manager_->LiveSessionsChanged(), 0);
  EXPECT_EQ(Reports::count(), 0u);
}

TEST_F(LifecycleTest, AScanInFlightDuringTheTeardownLeavesNothingInForce) {
  const auto session = add_session("player");
  // The monitor's refreshes fail and keep the manager, so they never scan: the one scan held at the gate
  // is the raised one.
  source_->Edit([](fake::SourceScript& s) {
    s.requests = {std::shared_ptr<SessionManager>(s.manager)};
    s.later_error = SourceError{"busy"};
  });
  RegisterCallback(&Reports::record);
  ASSERT_TRUE(Reports::wait_for(1));
  manager_->sessions_gate.Close();
  auto scan = std::async(std::launch::async, [&] { manager_->RaiseSessionsChanged(); });
  ASSERT_TRUE(manager_->sessions_gate.WaitEntered());
  auto unregistered = unregister_async();
  // The teardown has come as far as the registration whose delivery is the held scan.
  ASSERT_TRUE(manager_->WaitSessionsChangedRemovalHeld());
  manager_->sessions_gate.Open();
  unregistered.get();
  scan.get();
  EXPECT_EQ(session->LiveHandlers(), 0);
  EXPECT_EQ(manager_->LiveSessionsChanged(), 0);
  std::lock_guard lock(g_sessionsMutex);
  EXPECT_TRUE(g_sessions->empty());
}

TEST_F(LifecycleTest, TheMonitorReportsEveryTickAndRefreshesOnTheThirtieth) {
  SetTimingForTests(5ms, 1ms);
  const auto session = add_session("player");
  auto fresh = std::make_shared<fake::FakeManager>();
  fresh->Edit([&](fake::ManagerScript& s) { s.sessions = {session}; });
  // The first refresh fails, the second gives a new manager: the registration stays on the first one.
  source_->Edit([&](fake::SourceScript& s) {
    s.requests = {std::shared_ptr<SessionManager>(manager_), std::unexpected(SourceError{"busy"})};
    s.manager = fresh;
  });
  RegisterCallback(&Reports::record);
  ASSERT_TRUE(Reports::wait_for(10));
  EXPECT_TRUE(fresh->WaitSessionListRequests(1)) << "the refresh rescans with the new manager";
  EXPECT_GE(source_->ManagerRequests(), 3);
  EXPECT_EQ(manager_->LiveSessionsChanged() + fresh->LiveSessionsChanged(), 1);
  UnregisterCallback();
  EXPECT_EQ(manager_->LiveSessionsChanged() + fresh->LiveSessionsChanged(), 0);
  EXPECT_EQ(session->LiveHandlers(), 0);
}

TEST_F(LifecycleTest, ASecondRegistrationReplacesTheCallbackAndTheSessionsChangedRegistration) {
  add_session("player");
  auto second_manager = std::make_shared<fake::FakeManager>();
  second_manager->Edit([&](fake::ManagerScript& s) { s.sessions = {std::make_shared<fake::FakeSession>("other")}; });
  // The first request gives the first manager, every later one the second: the monitor's refresh may come
  // before the second setup's request on a loaded machine, and the second setup still gets the second.
  source_->Edit([&](fake::SourceScript& s) {
    s.requests = {std::shared_ptr<SessionManager>(manager_)};
    s.manager = second_manager;
  });
  RegisterCallback(nullptr);
  ASSERT_TRUE(manager_->WaitLiveSessionsChanged(1)) << "the first setup registered";
  RegisterCallback(&Reports::record);
  ASSERT_TRUE(Reports::wait_for(1));
  // The second setup has registered with its manager once it removed the first registration.
  ASSERT_TRUE(manager_->WaitLiveSessionsChanged(0));
  EXPECT_EQ(second_manager->LiveSessionsChanged(), 1);
  UnregisterCallback();
  EXPECT_EQ(manager_->LiveSessionsChanged() + second_manager->LiveSessionsChanged(), 0);
}

TEST_F(LifecycleTest, RegisterAgainAfterUnregisterStartsOver) {
  add_session("player");
  for (int round = 0; round < 2; ++round) {
    Reports::clear();
    RegisterCallback(&Reports::record);
    EXPECT_TRUE(Reports::wait_for(2)) << "round " << round;  // the setup's report and a tick's
    UnregisterCallback();
  }
  UnregisterCallback();  // a second call finds nothing to stop
}

class GetNowPlayingTest : public LibraryTest {};

TEST_F(GetNowPlayingTest, AnswersWithTheArrayOrAFixedText) {
  EXPECT_STREQ(GetNowPlaying(), "No media session found.");
  const auto quiet = add_session("quiet");
  quiet->Edit([](fake::SessionScript& s) { s.no_properties = true; });
  EXPECT_STREQ(GetNowPlaying(), "No media session found.");
  add_session("");  // no validity test here: an empty app id still gives a record
  EXPECT_STREQ(GetNowPlaying(),
               R"([{"app":"","artist":"Artist","duration":0,"isPlaying":true,"name":"Title of ","position":0}])");
  EXPECT_EQ(source_->ThreadBalance(), 0);

  manager_->Edit([](fake::ManagerScript& s) { s.size_error = SourceError{"x"}; });
  EXPECT_STREQ(GetNowPlaying(), "Error getting media info");
  source_->Edit([](fake::SourceScript& s) { s.init = ThreadInit::Failed; });
  EXPECT_STREQ(GetNowPlaying(), "COM initialization failed.");
  source_->Edit([](fake::SourceScript& s) { s.init = ThreadInit::OtherMode; });
  manager_->Edit([](fake::ManagerScript& s) { s.size_error.reset(); });
  EXPECT_EQ(GetNowPlaying()[0], '[') << "a thread set up otherwise still works";
}

}  // namespace
}  // namespace cantabel::testing
