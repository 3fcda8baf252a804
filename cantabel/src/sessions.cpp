/*
 * Tracks the media sessions of the current manager. UpdateSessions rescans the manager's list and
 * wraps each valid session in a SessionState whose three change handlers call OnSessionChanged. It
 * then swaps the result into g_sessions under g_sessionsMutex; replaced records are destroyed,
 * which removes their handlers. A failing read clears every tracked session, while a null list or
 * an empty scan keeps the old ones. OnSessionsChanged is the manager's notification entry and
 * skips the scan once g_closing is set.
 */
#include <exception>
#include <utility>

#include "src/library.hpp"
#include "src/log.hpp"
#include "src/state.hpp"
#include "src/text.hpp"

namespace cantabel {
namespace {

constexpr std::string_view kUpdateSessions = "UpdateSessions";
constexpr std::string_view kSessionsChangedHandler = "RegisterCallback::<lambda_1>::()::<lambda_1>::operator ()";

// Empties g_sessions after a failed scan; destroying the records removes their registrations.
void ClearSessions() noexcept {
  std::vector<SessionState> dropped;
  std::lock_guard lock(g_sessionsMutex);
  // One swap takes every record out, leaving g_sessions empty; clear then destroys them while the
  // lock is held.
  dropped.swap(*g_sessions);
  dropped.clear();
}

}  // namespace

// Moving nulls the source's session and zeroes its tokens, so the moved-from record's Release
// returns at once and removes nothing.
SessionState::SessionState(SessionState&& other) noexcept
    : session(std::move(other.session)),
      media_properties_changed_token(std::exchange(other.media_properties_changed_token, 0)),
      playback_info_changed_token(std::exchange(other.playback_info_changed_token, 0)),
      timeline_properties_changed_token(std::exchange(other.timeline_properties_changed_token, 0)) {}

SessionState& SessionState::operator=(SessionState&& other) noexcept {
  if (this != &other) {
    // The target's own handlers are removed first, so they do not outlive the session they were
    // registered on.
    Release();
    session = std::move(other.session);
    media_properties_changed_token = std::exchange(other.media_properties_changed_token, 0);
    playback_info_changed_token = std::exchange(other.playback_info_changed_token, 0);
    timeline_properties_changed_token = std::exchange(other.timeline_properties_changed_token, 0);
  }
  return *this;
}

SessionState::~SessionState() { Release(); }

void SessionState::Release() noexcept {
  if (!session) return;
  session->RemoveHandler(SessionEvent::MediaPropertiesChanged, media_properties_changed_token);
  session->RemoveHandler(SessionEvent::PlaybackInfoChanged, playback_info_changed_token);
  session->RemoveHandler(SessionEvent::TimelinePropertiesChanged, timeline_properties_changed_token);
  session.reset();
  // A null session and zero tokens make a second Release return at its first check.
  media_properties_changed_token = playback_info_changed_token = timeline_properties_changed_token = 0;
}

void SetupSessionHandlers(SessionState& state) noexcept {
  try {
    const std::shared_ptr<Session> session = state.session;
    const std::pair<SessionEvent, EventToken*> registrations[] = {
        {SessionEvent::MediaPropertiesChanged, &state.media_properties_changed_token},
        {SessionEvent::PlaybackInfoChanged, &state.playback_info_changed_token},
        {SessionEvent::TimelinePropertiesChanged, &state.timeline_properties_changed_token},
    };
    for (const auto& [event, token] : registrations) {
      // The handler captures nothing, so it holds no reference to the record or its session.
      const auto added = session->AddHandler(event, [] { OnSessionChanged(); });
      // Tokens already set stay set and are removed on destruction; those not reached stay 0.
      if (!added) return;  // the first failure ends the registrations, silently
      *token = *added;
    }
  } catch (...) {
  }
}

void OnSessionChanged() noexcept {
  try {
    // ScheduleNotify may throw, and the catch keeps this handler noexcept.
    ScheduleNotify();
  } catch (...) {
  }
}

void UpdateSessions(const std::shared_ptr<SessionManager>& manager) {
  if (!manager) {
    LogError("Manager is null", kUpdateSessions);
    return;
  }
  std::vector<SessionState> fresh;
  try {
    const auto list = manager->Sessions();
    if (!list) {
      LogError("UpdateSessions failed with WinRT error: " + ToValidUtf8(list.error().message), kUpdateSessions);
      ClearSessions();
      return;
    }
    if (!*list) {
      LogError("GetSessions returned null", kUpdateSessions);
      return;
    }
    const auto count = (*list)->Size();
    if (!count) {
      LogError("UpdateSessions failed with WinRT error: " + ToValidUtf8(count.error().message), kUpdateSessions);
      ClearSessions();
      return;
    }
    for (std::uint32_t index = 0; index < *count; ++index) {
      // Returning drops `fresh`, destroying its records and removing their registrations.
      if (g_closing) return;  // a teardown is under way: nothing of this scan may stay in force
      const auto session = (*list)->At(index);
      if (!session) {
        LogError("UpdateSessions failed with WinRT error: " + ToValidUtf8(session.error().message), kUpdateSessions);
        // Both the partial scan and the tracked sessions are dropped, so nothing survives a failed
        // read.
        fresh.clear();
        ClearSessions();
        return;
      }
      if (!*session) {
        LogError("Encountered null session", kUpdateSessions);
        continue;
      }
      try {
        // A session that fails validation or throws is skipped alone, and the scan goes on with
        // the next index.
        if (!IsSessionValid(*session)) continue;
        SessionState state(*session);
        SetupSessionHandlers(state);
        fresh.push_back(std::move(state));
        LogInfo("Processed media session: " + GetAppId(**session));
      } catch (...) {
        LogError("Unknown error processing session", kUpdateSessions);
      }
    }
    {
      std::vector<SessionState> previous;
      std::lock_guard lock(g_sessionsMutex);
      // An empty scan keeps the sessions tracked before. g_closing is checked again under the
      // lock, so a teardown that set it installs nothing.
      if (fresh.empty() || g_closing) return;  // `fresh` and its registrations go with the return
      previous.swap(*g_sessions);
      g_sessions->swap(fresh);
      // The old records are destroyed here, removing their handlers, while g_sessionsMutex is
      // still held.
      previous.clear();
    }
    // The notification is scheduled after the swap, so it reflects the new set.
    ScheduleNotify();
  } catch (const std::exception& error) {
    LogError(std::string("UpdateSessions failed with standard error: ") + error.what(), kUpdateSessions);
    fresh.clear();
    ClearSessions();
  } catch (...) {
    LogError("UpdateSessions failed with unknown error", kUpdateSessions);
    fresh.clear();
    ClearSessions();
  }
}

void OnSessionsChanged(const std::shared_ptr<SessionManager>& sender) noexcept {
  try {
    // The sender is scanned directly; once a teardown has set g_closing, notifications do nothing.
    if (!g_closing) UpdateSessions(sender);
  } catch (...) {
    LogError("Exception in SessionsChanged handler", kSessionsChangedHandler);
  }
}

}  // namespace cantabel
