/*
 * Implements the shared fixture. SetUp installs a fresh fake source whose script holds the
 * fixture's own manager, so sessions added through add_session belong to that manager. TearDown
 * unregisters the callback and clears injected failures before the next test.
 */
#include "fixture.hpp"

#include "src/library.hpp"

namespace cantabel::testing {
void LibraryTest::SetUp() {
  SetTimingForTests(50ms, 10ms);  // a tick longer than the delay, as in production
  source_ = fake::InstallFakeSource();
  source_->Edit([&](fake::SourceScript& s) { s.manager = manager_; });
  Reports::clear();
  g_closing = false;
}

void LibraryTest::TearDown() {
  UnregisterCallback();
  // Clears any injected thread-start failures so they cannot carry into the next test.
  FailThreadStartsForTests(0);
}

std::shared_ptr<fake::FakeSession> LibraryTest::add_session(const std::string& app_id) {
  auto session = std::make_shared<fake::FakeSession>(app_id);
  // The title follows the app id, so a session named player reports "Title of player".
  session->Edit([&](fake::SessionScript& s) { s.title = "Title of " + app_id; });
  manager_->Edit([&](fake::ManagerScript& s) { s.sessions.push_back(session); });
  return session;
}

void LibraryTest::track_sessions() { UpdateSessions(manager_); }

void LibraryTest::set_callback(MediaCallback callback) {
  std::lock_guard lock(g_callbackMutex);
  g_mediaCallback = callback;
}

std::vector<std::byte> Bytes(std::string_view text) {
  std::vector<std::byte> bytes(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<std::byte>(text[i]);
  return bytes;
}

std::vector<std::byte> PngBytes(std::size_t size) {
  std::vector<std::byte> bytes = Bytes("\x89PNG\r\n\x1a\n");
  // Pads the eight-byte PNG signature with 0x42 bytes up to size; a size below eight cuts the
  // signature short.
  bytes.resize(size, std::byte{0x42});
  return bytes;
}

}  // namespace cantabel::testing
