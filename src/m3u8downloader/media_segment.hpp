#pragma once
// Whether a downloaded segment's bytes are media the converter may read: anything else (a playlist
// above all, which would make the converter open the files it names) is refused.

#include <string_view>

namespace sablo::m3u8 {

// MPEG-TS (a sync byte opening every 188-byte packet) or ADTS audio, either possibly after ID3 tags, or
// fragmented MP4 (its first box a segment, fragment, index or file type box of a plausible size).
[[nodiscard]] bool is_media_segment(std::string_view bytes);

}  // namespace sablo::m3u8
