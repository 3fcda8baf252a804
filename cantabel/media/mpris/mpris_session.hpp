#pragma once
// One MPRIS player as a session: Metadata gives the title, artist, length and art URL, Position and
// PlaybackStatus are read on their own; PropertiesChanged and Seeked are its change events.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "media/media_source.hpp"
#include "media/mpris/bus.hpp"
#include "media/mpris/cover.hpp"
#include "media/mpris/metadata.hpp"

namespace cantabel::mpris {

class MprisSession final : public Session {
 public:
  MprisSession(std::shared_ptr<Bus> bus, std::shared_ptr<CoverLoader> covers, std::string bus_name)
      : bus_(std::move(bus)), covers_(std::move(covers)), bus_name_(std::move(bus_name)) {}

  Result<std::string> SourceAppUserModelId() override;
  Result<std::optional<MediaProperties>> TryGetMediaProperties() override;
  Result<Timeline> TimelineProperties() override;
  Result<PlaybackStatus> GetPlaybackStatus() override;
  Result<EventToken> AddHandler(SessionEvent event, ChangeHandler handler) override;
  void RemoveHandler(SessionEvent event, EventToken token) noexcept override;

 private:
  [[nodiscard]] Result<VariantPtr> PlayerProperty(const char* name);
  [[nodiscard]] Result<Metadata> ReadMetadata();
  // A record reads the media properties and then the timeline: the second read reuses the first.
  [[nodiscard]] Result<Metadata> RecentMetadata();
  // Signals carry the player's unique name, so subscriptions match on it.
  [[nodiscard]] Result<std::string> Owner();

  std::shared_ptr<Bus> bus_;
  std::shared_ptr<CoverLoader> covers_;
  std::string bus_name_;
  std::mutex mutex_;
  std::string owner_;
  std::optional<Metadata> last_metadata_;
  std::chrono::steady_clock::time_point last_read_;
};

}  // namespace cantabel::mpris
