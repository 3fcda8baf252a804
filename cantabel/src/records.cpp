/*
 * Builds one JSON record per session and sends the array to the host. Each part of a record is
 * read separately, and a failing part falls back to defaults or is omitted. A record lacking a
 * name or an artist is emptied. NotifyCallback builds the records under g_sessionsMutex, then
 * serializes them and calls the host under g_callbackMutex.
 */
#include <chrono>
#include <exception>

#include <nlohmann/json.hpp>

#include "src/library.hpp"
#include "src/log.hpp"
#include "src/report_cache.hpp"
#include "src/state.hpp"
#include "src/text.hpp"

namespace cantabel {
namespace {

// A length of 239.9 s is reported as 239.
std::int64_t WholeSeconds(TimeSpan span) {
  return std::chrono::duration_cast<std::chrono::seconds>(span).count();  // truncates toward zero
}

// null, {} and [] count as empty; a record with any field does not.
bool IsEmptyRecord(const nlohmann::json& record) {
  return record.is_null() || ((record.is_object() || record.is_array()) && record.empty());
}

void AddMediaProperties(nlohmann::json& record, Session& session) {
  try {
    const auto properties = session.TryGetMediaProperties();
    if (!properties || !*properties) return;
    // Without a title nothing is added, and without an artist no cover is tried; either way the
    // record is emptied later.
    if (!(*properties)->title) return;
    record["name"] = ToValidUtf8(*(*properties)->title);
    if (!(*properties)->artist) return;
    record["artist"] = ToValidUtf8(*(*properties)->artist);
    try {
      const auto& thumbnail = (*properties)->thumbnail;
      if (thumbnail && *thumbnail) record["cover"] = ThumbnailToBase64(**thumbnail);
    } catch (...) {
      // A cover that fails to encode is left out while the rest of the record stays.
      record.erase("cover");
    }
  } catch (...) {
  }
}

void AddTimeline(nlohmann::json& record, Session& session) {
  try {
    const auto timeline = session.TimelineProperties();
    // The duration is kept only together with a position. Otherwise both fall back to 0 below,
    // even when the length was read.
    if (timeline && timeline->end_time) {
      record["duration"] = WholeSeconds(*timeline->end_time);
      if (timeline->position) {
        record["position"] = WholeSeconds(*timeline->position);
        return;
      }
    }
  } catch (...) {
  }
  record["duration"] = 0;
  record["position"] = 0;
}

void AddPlayback(nlohmann::json& record, Session& session) {
  try {
    const auto status = session.GetPlaybackStatus();
    // A failed status read counts as not playing.
    record["isPlaying"] = status && *status == PlaybackStatus::Playing;
  } catch (...) {
    record["isPlaying"] = false;
  }
}

}  // namespace

nlohmann::json BuildSessionJson(const std::shared_ptr<Session>& session) noexcept {
  try {
    if (!session) return nlohmann::json::object();
    const std::shared_ptr<Session> held = session;
    nlohmann::json record = nlohmann::json::object();
    AddMediaProperties(record, *held);
    AddTimeline(record, *held);
    AddPlayback(record, *held);
    record["app"] = GetAppId(*held);
    // The other fields are read even when the name or artist is missing, but then an empty object
    // is returned.
    if (record.contains("name") && record.contains("artist")) return record;
    return nlohmann::json::object();
  } catch (...) {
    try {
      return nlohmann::json::object();
    } catch (...) {
      return nullptr;
    }
  }
}

bool IsSessionValid(const std::shared_ptr<Session>& session) noexcept {
  if (!session) return false;
  try {
    const auto id = session->SourceAppUserModelId();
    // A session is valid only if an app id can be read and it is non-empty. A read error is logged
    // and counts as invalid.
    if (id) return !id->empty();
    LogError("Session validation failed: " + ToValidUtf8(id.error().message), "IsSessionValid");
  } catch (...) {
    LogError("Unknown error in session validation", "IsSessionValid");
  }
  return false;
}

void NotifyCallback() noexcept {
  nlohmann::json result = nlohmann::json::array();
  {
    std::unique_lock sessions(g_sessionsMutex);
    try {
      for (const SessionState& state : *g_sessions) {
        try {
          if (!IsSessionValid(state.session)) continue;
          nlohmann::json record = BuildSessionJson(state.session);
          if (!IsEmptyRecord(record)) result.push_back(std::move(record));
        } catch (...) {
          LogError("Unknown error during session processing", "NotifyCallback");
        }
      }
    } catch (...) {
      sessions.unlock();
      LogError("Failed to process sessions", "NotifyCallback");
      return;
    }
  }
  // An empty array sends nothing, so the host is not called when no session yields a record.
  if (result.empty()) return;
  try {
    const std::string text = SerializeRecords(std::move(result));
    // g_callbackMutex is held through the host call, so UnregisterCallback waits for a delivery in
    // progress before it clears the callback.
    std::lock_guard callback(g_callbackMutex);
    if (g_mediaCallback) {
      try {
        g_mediaCallback(text.c_str());
      } catch (const std::exception& error) {
        LogError(std::string("Failed to send callback data: ") + error.what(), "NotifyCallback");
      } catch (...) {
        LogError("Unknown error sending callback data", "NotifyCallback");
      }
    }
  } catch (const std::exception& error) {
    LogError(std::string("Error in callback processing: ") + error.what(), "NotifyCallback");
  } catch (...) {
    LogError("Unknown error in callback processing", "NotifyCallback");
  }
}

}  // namespace cantabel
