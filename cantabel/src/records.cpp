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

std::int64_t whole_seconds(TimeSpan span) {
  return std::chrono::duration_cast<std::chrono::seconds>(span).count();  // truncates toward zero
}

bool is_empty_record(const nlohmann::json& record) {
  return record.is_null() || ((record.is_object() || record.is_array()) && record.empty());
}

void add_media_properties(nlohmann::json& record, Session& session) {
  try {
    const auto properties = session.try_get_media_properties();
    if (!properties || !*properties) return;
    if (!(*properties)->title) return;
    record["name"] = ToValidUtf8(*(*properties)->title);
    if (!(*properties)->artist) return;
    record["artist"] = ToValidUtf8(*(*properties)->artist);
    try {
      const auto& thumbnail = (*properties)->thumbnail;
      if (thumbnail && *thumbnail) record["cover"] = ThumbnailToBase64(**thumbnail);
    } catch (...) {
      record.erase("cover");
    }
  } catch (...) {
  }
}

void add_timeline(nlohmann::json& record, Session& session) {
  try {
    const auto timeline = session.timeline_properties();
    if (timeline && timeline->end_time) {
      record["duration"] = whole_seconds(*timeline->end_time);
      if (timeline->position) {
        record["position"] = whole_seconds(*timeline->position);
        return;
      }
    }
  } catch (...) {
  }
  record["duration"] = 0;
  record["position"] = 0;
}

void add_playback(nlohmann::json& record, Session& session) {
  try {
    const auto status = session.playback_status();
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
    add_media_properties(record, *held);
    add_timeline(record, *held);
    add_playback(record, *held);
    record["app"] = GetAppId(*held);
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
    const auto id = session->source_app_user_model_id();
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
          if (!is_empty_record(record)) result.push_back(std::move(record));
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
  if (result.empty()) return;
  try {
    const std::string text = SerializeRecords(std::move(result));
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
