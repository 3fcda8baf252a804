#pragma once
// The playlist the converter reads: only the segment lines that were downloaded and the tags that
// describe them, so that no tag can make the converter open anything else (an init section, a key, a
// rendition, another playlist).

#include <string>
#include <string_view>

namespace sablo::m3u8 {

// Lines end where the converter ends them: at '\n', '\r' or NUL. Segment lines are kept as they are;
// of the tags only these stay: EXTM3U, EXTINF, EXT-X-VERSION, EXT-X-TARGETDURATION, EXT-X-MEDIA-SEQUENCE,
// EXT-X-DISCONTINUITY-SEQUENCE, EXT-X-DISCONTINUITY, EXT-X-PLAYLIST-TYPE, EXT-X-ENDLIST,
// EXT-X-INDEPENDENT-SEGMENTS, EXT-X-PROGRAM-DATE-TIME and EXT-X-BYTERANGE (ranges of a downloaded file).
// Comments, empty lines and every other tag go. Each kept line ends with '\n'.
[[nodiscard]] std::string local_playlist_text(std::string_view text);

}  // namespace sablo::m3u8
