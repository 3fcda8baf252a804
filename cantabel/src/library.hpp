#pragma once
// The library's internal operations, in the order a report travels: a change or a tick asks ScheduleNotify,
// the notifier runs NotifyCallback, which builds a record per tracked session and calls the host.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "media/media_source.hpp"

namespace cantabel {

class SessionState;

inline constexpr std::uint64_t kMaxThumbnailBytes = 10'485'760;

// Thumbnails and text.
[[nodiscard]] std::string ThumbnailToBase64(Thumbnail& thumbnail) noexcept;
[[nodiscard]] bool IsImage(std::span<const std::byte> bytes) noexcept;
[[nodiscard]] std::string GetAppId(Session& session) noexcept;

// Records and delivery.
[[nodiscard]] nlohmann::json BuildSessionJson(const std::shared_ptr<Session>& session) noexcept;
[[nodiscard]] bool IsSessionValid(const std::shared_ptr<Session>& session) noexcept;
void NotifyCallback() noexcept;

// Session tracking.
void SetupSessionHandlers(SessionState& state) noexcept;
void OnSessionChanged() noexcept;
void UpdateSessions(const std::shared_ptr<SessionManager>& manager);
void OnSessionsChanged(const std::shared_ptr<SessionManager>& sender) noexcept;

// Monitor and debounce.
void MonitorLoop(std::shared_ptr<MediaSource> source) noexcept;
void ScheduleNotify();
void NotifierThread() noexcept;
// Ends waiting notifiers and joins every notifier thread; no lock of the library may be held.
void JoinNotifiers() noexcept;

}  // namespace cantabel
