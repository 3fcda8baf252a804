/*
 * Checks that local_playlist_text rewrites a playlist into one the converter can read from disk:
 * header and segment tags and segment lines are kept, every tag that can name another resource is
 * dropped, and each line ends with a single LF.
 */
#include "local_playlist.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;
using sablo::m3u8::local_playlist_text;

// Dropped here: each tag that can carry a URI or a value, its lowercase form, the longer name
// EXT-X-MAPX, plain comments and blank lines; CR LF becomes LF and the unterminated last line
// gains one.
TEST(LocalPlaylistText, KeepsSegmentsAndTheirTagsAndDropsEveryResourceTag) {
  const std::string text =
      "#EXTM3U\r\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:4\n#EXT-X-PLAYLIST-TYPE:VOD\n"
      "#EXT-X-INDEPENDENT-SEGMENTS\n"
      "#EXT-X-MAP:URI=\"/home/user/private.mp4\"\n"
      "#EXT-X-KEY:METHOD=AES-128,URI=\"file:///home/user/key\"\n"
      "#EXT-X-SESSION-KEY:METHOD=AES-128,URI=\"key\"\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",URI=\"/home/user/private.m3u8\"\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=1\n"
      "#EXT-X-I-FRAME-STREAM-INF:URI=\"/x.m3u8\"\n"
      "#EXT-X-SESSION-DATA:DATA-ID=\"d\",URI=\"/x.json\"\n"
      "#EXT-X-PRELOAD-HINT:TYPE=PART,URI=\"/x.ts\"\n"
      "#EXT-X-PART:DURATION=1,URI=\"/x.ts\"\n"
      "#EXT-X-DEFINE:NAME=\"p\",VALUE=\"/etc/passwd\"\n"
      "#ext-x-map:URI=\"/lower/case.mp4\"\n"
      "#EXT-X-MAPX\n"
      "# a comment\n"
      "\n"
      "#EXT-X-PROGRAM-DATE-TIME:2026-01-01T00:00:00Z\n"
      "#EXTINF:2.0,\n"
      "seg0.ts\n"
      "#EXT-X-DISCONTINUITY\n"
      "#EXT-X-BYTERANGE:100@0\n"
      "#EXTINF:2.0,title\n"
      "seg1.ts\r\n"
      "#EXT-X-ENDLIST";
  EXPECT_EQ(local_playlist_text(text),
            "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:4\n#EXT-X-PLAYLIST-TYPE:VOD\n"
            "#EXT-X-INDEPENDENT-SEGMENTS\n#EXT-X-PROGRAM-DATE-TIME:2026-01-01T00:00:00Z\n#EXTINF:2.0,\nseg0.ts\n"
            "#EXT-X-DISCONTINUITY\n#EXT-X-BYTERANGE:100@0\n#EXTINF:2.0,title\nseg1.ts\n#EXT-X-ENDLIST\n");
}

TEST(LocalPlaylistText, EndsLinesWhereTheConverterDoes) {
  // A lone CR or a NUL would end the line for the converter, and what follows would be read as a tag.
  const std::pair<std::string, std::string> cases[] = {
      {"#EXTINF:1,\r#EXT-X-MAP:URI=\"/home/user/private.mp4\"\nseg.ts\n", "#EXTINF:1,\nseg.ts\n"},
      {"#EXTINF:1,\0#EXT-X-KEY:URI=\"/k\"\nseg.ts\n"s, "#EXTINF:1,\nseg.ts\n"},
      {"#EXTM3U\n\n\r\n\r\rseg.ts", "#EXTM3U\nseg.ts\n"},
      {"", ""},
  };
  // The text after a CR or NUL is dropped as its own tag line, runs of CR-only and empty lines
  // vanish, and empty input gives an empty string with no added LF.
  for (const auto& [text, expected] : cases) EXPECT_EQ(local_playlist_text(text), expected) << text;
}

}  // namespace
