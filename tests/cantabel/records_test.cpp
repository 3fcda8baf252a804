// The record of one session and the array that reaches the host.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fixture.hpp"
#include "src/library.hpp"

namespace cantabel::testing {
namespace {

using fake::FakeSession;
using fake::FakeThumbnail;
using fake::SessionScript;

// TimeSpan values count ticks of 100 ns each.
constexpr auto kTicksPerSecond = 10'000'000;

// Builds a fake session whose app id is "player", with `change` applied to its script.
std::shared_ptr<FakeSession> Session(const std::function<void(SessionScript&)>& change) {
  auto session = std::make_shared<FakeSession>("player");
  session->Edit(change);
  return session;
}

std::string Text(const std::shared_ptr<FakeSession>& session) { return BuildSessionJson(session).dump(); }

TEST(BuildSessionJson, WritesTheSevenMembersInKeyOrder) {
  const auto session = Session([](SessionScript& s) {
    s.title = "Song";
    s.artist = "Band";
    s.thumbnail = std::make_shared<FakeThumbnail>(Bytes("GIF89a"));
    s.end_time = TimeSpan(2'159'999'999);
    // Truncation to whole seconds: 2'159'999'999 ticks give 215, and 12 s plus 9'999'999 ticks
    // give 12.
    s.position = TimeSpan(12 * kTicksPerSecond + 9'999'999);
    s.status = PlaybackStatus::Playing;
  });
  EXPECT_EQ(
      Text(session),
      R"({"app":"player","artist":"Band","cover":"R0lGODlh","duration":215,"isPlaying":true,"name":"Song","position":12})");
}

TEST(BuildSessionJson, FallsBackMemberByMember) {
  struct Case {
    const char* what;
    std::function<void(SessionScript&)> change;
    const char* expected;
  };
  // One error value shared by every case that makes a property unreadable.
  const SourceError error{"gone"};
  const Case cases[] = {
      {"no thumbnail, empty texts",
       [](SessionScript& s) {
         s.title = "";
         s.artist = "";
       },
       R"({"app":"player","artist":"","duration":0,"isPlaying":true,"name":"","position":0})"},
      {"thumbnail unreadable", [&](SessionScript& s) { s.thumbnail = std::unexpected(error); },
       R"({"app":"player","artist":"Artist","duration":0,"isPlaying":true,"name":"Title","position":0})"},
      {"position unreadable",
       [&](SessionScript& s) {
         s.end_time = TimeSpan(90 * kTicksPerSecond);
         // An unreadable position zeroes the duration too, even with a 90-second end time.
         s.position = std::unexpected(error);
       },
       R"({"app":"player","artist":"Artist","duration":0,"isPlaying":true,"name":"Title","position":0})"},
      {"timeline unreadable", [&](SessionScript& s) { s.timeline_error = error; },
       R"({"app":"player","artist":"Artist","duration":0,"isPlaying":true,"name":"Title","position":0})"},
      {"negative times truncate toward zero",
       [](SessionScript& s) {
         // -53'000'000 ticks are -5.3 s, which truncate toward zero to -5. A position of -1 tick
         // becomes 0.
         s.end_time = TimeSpan(-53'000'000);
         s.position = TimeSpan(-1);
       },
       R"({"app":"player","artist":"Artist","duration":-5,"isPlaying":true,"name":"Title","position":0})"},
      {"paused", [](SessionScript& s) { s.status = PlaybackStatus::Paused; },
       R"({"app":"player","artist":"Artist","duration":0,"isPlaying":false,"name":"Title","position":0})"},
      {"status unreadable", [&](SessionScript& s) { s.status = std::unexpected(error); },
       R"({"app":"player","artist":"Artist","duration":0,"isPlaying":false,"name":"Title","position":0})"},
      {"app id unreadable", [&](SessionScript& s) { s.app_id = std::unexpected(error); },
       R"({"app":"Unknown","artist":"Artist","duration":0,"isPlaying":true,"name":"Title","position":0})"},
      {"escapes and UTF-8",
       [](SessionScript& s) {
         s.title = "\"A\"\t\\ caf\xC3\xA9\x01";
         s.artist = "bad \xFF";
       },
       "{\"app\":\"player\",\"artist\":\"bad \xEF\xBF\xBD\",\"duration\":0,\"isPlaying\":true,"
       "\"name\":\"\\\"A\\\"\\t\\\\ caf\xC3\xA9\\u0001\",\"position\":0}"},
      {"properties unreadable", [&](SessionScript& s) { s.properties_error = error; }, "{}"},
      {"no properties", [](SessionScript& s) { s.no_properties = true; }, "{}"},
      {"title unreadable", [&](SessionScript& s) { s.title = std::unexpected(error); }, "{}"},
      {"artist unreadable", [&](SessionScript& s) { s.artist = std::unexpected(error); }, "{}"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(Session(c.change)), c.expected) << c.what;
  EXPECT_EQ(BuildSessionJson(nullptr).dump(), "{}");
}

std::string Cover(const std::shared_ptr<FakeThumbnail>& thumbnail) {
  const auto record = BuildSessionJson(Session([&](SessionScript& s) { s.thumbnail = thumbnail; }));
  // "<absent>" separates a missing cover member from an empty one. Every thumbnail tested below
  // gives a present but empty cover when it fails.
  return record.value("cover", std::string("<absent>"));
}

TEST(ThumbnailToBase64, TakesImagesUpToTheLimitOnly) {
  const auto at_limit = std::make_shared<FakeThumbnail>(PngBytes(kMaxThumbnailBytes));
  // Base64 of n bytes is 4 × ceil(n / 3) characters, so 13'981'016 matches a limit of 10'485'760
  // bytes.
  EXPECT_EQ(Cover(at_limit).size(), 13'981'016u);

  // Only 16 bytes are present, but the reported size is one over the limit. The size check alone
  // rejects it, before any read.
  const auto over = std::make_shared<FakeThumbnail>(PngBytes(16), kMaxThumbnailBytes + 1);
  EXPECT_EQ(Cover(over), "");
  EXPECT_EQ(over->Reads(), 0) << "an oversized thumbnail is not read";

  EXPECT_EQ(Cover(std::make_shared<FakeThumbnail>(std::vector<std::byte>{})), "");
  EXPECT_EQ(Cover(std::make_shared<FakeThumbnail>(Bytes("<svg onload=x>"))), "") << "not an image";

  // A read that returns less than the size encodes what it returned.
  const auto short_read = std::make_shared<FakeThumbnail>(Bytes("GIF87a"), 100);
  EXPECT_EQ(Cover(short_read), "R0lGODdh");

  auto failing_open = std::make_shared<FakeThumbnail>(Bytes("GIF87a"));
  failing_open->open_error = SourceError{"denied"};
  EXPECT_EQ(Cover(failing_open), "");
  auto no_stream = std::make_shared<FakeThumbnail>(Bytes("GIF87a"));
  no_stream->no_stream = true;
  EXPECT_EQ(Cover(no_stream), "");
  auto failing_read = std::make_shared<FakeThumbnail>(Bytes("GIF87a"));
  failing_read->read_error = SourceError{"io"};
  EXPECT_EQ(Cover(failing_read), "");
}

TEST(ThumbnailToBase64, ReusesTheTextOfAThumbnailKnownByTheSameIdentity) {
  auto first = std::make_shared<FakeThumbnail>(Bytes("GIF89a"));
  first->known_as = "cover-a";
  EXPECT_EQ(ThumbnailToBase64(*first), "R0lGODlh");
  auto same = std::make_shared<FakeThumbnail>(Bytes("GIF87a"));
  same->known_as = "cover-a";
  // Same identity, different bytes: the text kept from the first thumbnail is returned, and no
  // read happens.
  EXPECT_EQ(ThumbnailToBase64(*same), "R0lGODlh");
  EXPECT_EQ(same->Reads(), 0);
  same->known_as = "cover-b";  // the file changed
  EXPECT_EQ(ThumbnailToBase64(*same), "R0lGODdh");
  // After this, the first thumbnail is read a second time, so its read count reaches 2.
  UnregisterCallback();  // frees what is kept
  EXPECT_EQ(ThumbnailToBase64(*first), "R0lGODlh");
  EXPECT_EQ(first->Reads(), 2);
}

class NotifyCallbackTest : public LibraryTest {};

TEST_F(NotifyCallbackTest, DeliversValidSessionsInListOrder) {
  add_session("first");
  const auto dropped = add_session("dropped");
  add_session("second");
  track_sessions();
  // The session was tracked while valid. An empty app id now makes it drop out of the next
  // notification.
  dropped->Edit([](SessionScript& s) { s.app_id = std::string(); });  // no longer valid
  set_callback(&Reports::record);
  NotifyCallback();
  ASSERT_GE(Reports::count(), 1u);
  const auto records = nlohmann::json::parse(Reports::all().back());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["app"], "first");
  EXPECT_EQ(records[1]["app"], "second");
}

TEST_F(NotifyCallbackTest, SendsNothingWhenNoSessionGivesARecord) {
  const auto session = add_session("quiet");
  track_sessions();
  session->Edit([](SessionScript& s) { s.no_properties = true; });
  set_callback(&Reports::record);
  ::testing::internal::CaptureStderr();
  NotifyCallback();
  // When no session gives a record, the callback is not called and nothing is written to stderr.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Reports::count(), 0u);
}

}  // namespace
}  // namespace cantabel::testing
