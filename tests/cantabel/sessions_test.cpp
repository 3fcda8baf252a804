// The scan that rebuilds the tracked sessions, their change handlers and the lines it writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fixture.hpp"
#include "src/library.hpp"

namespace cantabel::testing {
namespace {

using fake::SessionScript;
using ::testing::MatchesRegex;

class UpdateSessionsTest : public LibraryTest {
 protected:
  // Reads the tracked list under the library's own mutex. This assumes every tracked session has a
  // readable app id.
  std::vector<std::string> tracked_apps() {
    std::lock_guard lock(g_sessionsMutex);
    std::vector<std::string> apps;
    for (const auto& state : *g_sessions) apps.push_back(*state.session->SourceAppUserModelId());
    return apps;
  }
};

TEST_F(UpdateSessionsTest, TracksValidSessionsInOrderWithThreeHandlersEach) {
  const auto a = add_session("a");
  const auto nameless = add_session("");
  // The session with an empty app id sits between a and b. It gets no handlers and no Info line,
  // and does not break the order.
  const auto b = add_session("b");
  ::testing::internal::CaptureStdout();
  track_sessions();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "[Info] Processed media session: a\n[Info] Processed media session: b\n");
  EXPECT_EQ(tracked_apps(), (std::vector<std::string>{"a", "b"}));
  // Three handlers, one each for the media properties, playback info and timeline change events.
  EXPECT_EQ(a->LiveHandlers(), 3);
  EXPECT_EQ(b->LiveHandlers(), 3);
  EXPECT_EQ(nameless->LiveHandlers(), 0);

  // A rescan without `a` drops its record and removes its handlers.
  manager_->Edit([&](fake::ManagerScript& s) { s.sessions = {b}; });
  track_sessions();
  EXPECT_EQ(tracked_apps(), (std::vector<std::string>{"b"}));
  EXPECT_EQ(a->LiveHandlers(), 0);
  EXPECT_EQ(b->LiveHandlers(), 3);
}

TEST_F(UpdateSessionsTest, KeepsThePreviousListWhenAScanFindsNoValidSession) {
  const auto a = add_session("a");
  track_sessions();
  // A scan that finds only an invalid session keeps the old list and its handlers, and prints
  // nothing.
  manager_->Edit([&](fake::ManagerScript& s) { s.sessions = {std::make_shared<fake::FakeSession>("")}; });
  ::testing::internal::CaptureStdout();
  track_sessions();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(tracked_apps(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(a->LiveHandlers(), 3);
}

TEST_F(UpdateSessionsTest, WritesOneLinePerFailure) {
  struct Case {
    const char* what;
    std::function<void(fake::ManagerScript&)> change;
    const char* line;
    std::vector<std::string> tracked_after;
  };
  const Case cases[] = {
      {"null element",
       [](fake::ManagerScript& s) { s.sessions.insert(s.sessions.begin(), nullptr); },
       "\\[Error\\] UpdateSessions::[0-9]+ - Encountered null session\n",
       {"a"}},
      {"null list",
       [](fake::ManagerScript& s) { s.null_list = true; },
       "\\[Error\\] UpdateSessions::[0-9]+ - GetSessions returned null\n",
       {"old"}},
      {"element fails",
       [](fake::ManagerScript& s) { s.failing_index = 0; },
       "\\[Error\\] UpdateSessions::[0-9]+ - UpdateSessions failed with WinRT error: element unavailable\n",
       {}},
      {"size fails",
       [](fake::ManagerScript& s) { s.size_error = SourceError{"size \xC3\xA9"}; },
       "\\[Error\\] UpdateSessions::[0-9]+ - UpdateSessions failed with WinRT error: size \xC3\xA9\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto old = std::make_shared<fake::FakeSession>("old");
    manager_->Edit([&](fake::ManagerScript& s) {
      // The script is reset at each step, so no earlier case's failure leaks into this one.
      s = {};
      s.sessions = {old};
    });
    track_sessions();
    manager_->Edit([&](fake::ManagerScript& s) {
      s = {};
      // Each case starts from "old" being tracked and then rescans with one failure added. A null
      // element is skipped, a null list keeps "old", and a failing element or size empties the
      // list.
      s.sessions = {std::make_shared<fake::FakeSession>("a")};
      c.change(s);
    });
    ::testing::internal::CaptureStderr();
    track_sessions();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), MatchesRegex(c.line));
    EXPECT_EQ(tracked_apps(), c.tracked_after);
    if (c.tracked_after.empty()) {
      EXPECT_EQ(old->LiveHandlers(), 0) << "the emptied list keeps no handler";
    }
  }
}

TEST_F(UpdateSessionsTest, NullManagerChangesNothing) {
  const auto a = add_session("a");
  track_sessions();
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  // A null manager is reported once on stderr and leaves the tracked list and its handlers
  // untouched.
  UpdateSessions(nullptr);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              MatchesRegex("\\[Error\\] UpdateSessions::[0-9]+ - Manager is null\n"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(a->LiveHandlers(), 3);
}

TEST_F(UpdateSessionsTest, AFailedRegistrationEndsTheRegistrationsButKeepsTheSession) {
  const auto a = add_session("a");
  // Registration stops at the failing PlaybackInfoChanged handler, so the later timeline handler
  // is never added either. The session itself stays tracked.
  a->Edit([](SessionScript& s) { s.failing_registrations = {SessionEvent::PlaybackInfoChanged}; });
  track_sessions();
  EXPECT_EQ(tracked_apps(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(a->LiveHandlers(SessionEvent::MediaPropertiesChanged), 1);
  EXPECT_EQ(a->LiveHandlers(SessionEvent::PlaybackInfoChanged), 0);
  EXPECT_EQ(a->LiveHandlers(SessionEvent::TimelinePropertiesChanged), 0);
}

TEST_F(UpdateSessionsTest, EachChangeEventLeadsToAReport) {
  const auto a = add_session("a");
  set_callback(&Reports::record);
  track_sessions();
  ASSERT_TRUE(Reports::wait_for(1));
  std::size_t seen = Reports::count();
  for (const auto event : {SessionEvent::MediaPropertiesChanged, SessionEvent::PlaybackInfoChanged,
                           SessionEvent::TimelinePropertiesChanged}) {
    // The title changes before each event, so the newest report shows which event caused it.
    a->Edit([&](SessionScript& s) { s.title = "after " + std::to_string(static_cast<int>(event)); });
    a->Raise(event);
    ASSERT_TRUE(Reports::wait_for(seen + 1));
    seen = Reports::count();
    EXPECT_EQ(nlohmann::json::parse(Reports::all().back())[0]["name"],
              "after " + std::to_string(static_cast<int>(event)));
  }
}

}  // namespace
}  // namespace cantabel::testing
