#pragma once
// The media source over MPRIS: each bus name under org.mpris.MediaPlayer2 is a session, sorted by name.

#include <memory>

#include "media/media_source.hpp"

namespace cantabel {

[[nodiscard]] std::shared_ptr<MediaSource> MakeMprisSource();

}  // namespace cantabel
