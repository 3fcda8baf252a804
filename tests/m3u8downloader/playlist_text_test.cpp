/*
 * Checks the playlist text helpers: parse_variants turns every URI line into a variant with the
 * bandwidth and resolution of the last stream tag above it, joined to a base and sorted by
 * bandwidth, highest first; playlist_base parses a playlist address and playlist_line_url joins a
 * line to it. The tables spell out the rules case by case, including numbers, line ends and how
 * the base is cut from the address.
 */
#include "playlist_text.hpp"

#include <gtest/gtest.h>

namespace {

using sablo::m3u8::parse_variants;
using sablo::m3u8::playlist_base;
using sablo::m3u8::playlist_line_url;
using sablo::m3u8::PlaylistBase;
using sablo::m3u8::PlaylistVariant;

const PlaylistBase kBase{"https://h.test/v"};

PlaylistVariant v(std::uint32_t bandwidth, std::optional<std::string> resolution, std::string line) {
  return {bandwidth, std::move(resolution), "https://h.test/v/" + line};
}

TEST(VariantParser, AttributesByTheLineRules) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<PlaylistVariant> expected;
  };
  // BANDWIDTH and AVERAGE-BANDWIDTH fill one field and the later attribute wins, an unparsable one
  // writing 0; a URI line before any tag gets 0 and null and sorts last; an empty line gives no
  // entry while a whitespace line does; each new tag resets both values.
  const Case cases[] = {
      {"only the tag", "#EXTM3U", {}},
      {"average after bandwidth wins", "#EXT-X-STREAM-INF:BANDWIDTH=900,AVERAGE-BANDWIDTH=700\na", {v(700, {}, "a")}},
      {"bandwidth after average wins", "#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=700,BANDWIDTH=900\na", {v(900, {}, "a")}},
      {"last qualifying part wins even when 0",
       "#EXT-X-STREAM-INF:BANDWIDTH=900,AVERAGE-BANDWIDTH=x\na",
       {v(0, {}, "a")}},
      {"resolution present", "#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=1920x1080\na", {v(1, "1920x1080", "a")}},
      {"resolution empty is not absent", "#EXT-X-STREAM-INF:RESOLUTION=\na", {v(0, "", "a")}},
      {"quoted codecs comma changes nothing",
       "#EXT-X-STREAM-INF:BANDWIDTH=5,CODECS=\"avc1.4d401f,mp4a.40.2\",RESOLUTION=640x360\na",
       {v(5, "640x360", "a")}},
      {"two URI lines share the values; a URI before any tag gets 0 and null",
       "#EXTM3U\nfirst\n#EXT-X-STREAM-INF:BANDWIDTH=5,RESOLUTION=r\nb\nc",
       {v(5, "r", "b"), v(5, "r", "c"), v(0, {}, "first")}},
      {"a new tag resets both values",
       "#EXT-X-STREAM-INF:BANDWIDTH=5,RESOLUTION=r\na\n#EXT-X-STREAM-INF:\nb",
       {v(5, "r", "a"), v(0, {}, "b")}},
      {"media playlist: one entry per segment, tags skipped",
       "#EXTM3U\n#EXTINF:4.0,\ns1.ts\n#EXTINF:4.0,\ns2.ts\n",
       {v(0, {}, "s1.ts"), v(0, {}, "s2.ts")}},
      {"CR LF lines lose both; a last line keeps its CR; blanks are a line",
       "#EXT-X-STREAM-INF:BANDWIDTH=2\r\na\r\n\r\n  \r\nlast\r",
       {v(2, {}, "a"), v(2, {}, "  "), v(2, {}, "last\r")}},
      {"stable sort, duplicates kept",
       "#EXT-X-STREAM-INF:BANDWIDTH=500\nx\n#EXT-X-STREAM-INF:BANDWIDTH=800\ny\n#EXT-X-STREAM-INF:BANDWIDTH=500\nz\nz",
       {v(800, {}, "y"), v(500, {}, "x"), v(500, {}, "z"), v(500, {}, "z")}},
      {"tag must be the line's start, case-sensitive", "#ext-x-stream-inf:BANDWIDTH=9\na", {v(0, {}, "a")}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_variants(c.text, kBase), c.expected) << c.name;
}

TEST(VariantParser, BandwidthNumbers) {
  // A value is at most one plus sign then decimal digits fitting in 32 bits; spaces, hex, a second
  // sign or overflow at 4294967296 give 0, and 1=2 reads as 1.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"abc", 0},        {"-5", 0}, {"+", 0},  {"", 0},     {"+500", 500}, {"007", 7}, {"4294967295", 4294967295u},
      {"4294967296", 0}, {" 5", 0}, {"5 ", 0}, {"0x10", 0}, {"1=2", 1},    {"++5", 0},
  };
  for (auto [value, expected] : cases) {
    auto variants = parse_variants(std::string("#EXT-X-STREAM-INF:BANDWIDTH=") + value + "\na", kBase);
    ASSERT_EQ(variants.size(), 1u);
    EXPECT_EQ(variants[0].bandwidth, expected) << '"' << value << '"';
  }
}

TEST(PlaylistUrlRule, BaseAndJoin) {
  struct Case {
    const char* playlist;
    const char* line;
    const char* url;
  };
  // The query is dropped but a fragment stays, a last part ending in lowercase .m3u8 is removed
  // while any other name stays as a folder, trailing slashes fold to one, a line starting with
  // http is taken as is, other lines are appended without resolving a leading slash or .., and the
  // scheme is lowercased.
  const Case cases[] = {
      {"https://h.test/v/master.m3u8?t=1", "720p/index.m3u8", "https://h.test/v/720p/index.m3u8"},
      {"https://h.test/v/master.m3u8?t=1", "/abs/x.m3u8", "https://h.test/v//abs/x.m3u8"},
      {"https://h.test/v/master.m3u8?t=1", "https://cdn.test/x.m3u8?k=2", "https://cdn.test/x.m3u8?k=2"},
      {"https://h.test/v/master.m3u8", "httpfoo", "httpfoo"},
      {"https://h.test/live/", "a.m3u8", "https://h.test/live/a.m3u8"},
      {"https://h.test/live//", "a.m3u8", "https://h.test/live/a.m3u8"},
      {"https://h.test/v/MASTER.M3U8?t=1", "a.ts", "https://h.test/v/MASTER.M3U8/a.ts"},
      {"https://h.test/v/master.m3u8#f", "a.ts", "https://h.test/v/master.m3u8#f/a.ts"},
      {"https://h.test/v/master.m3u8?q#f", "a.ts", "https://h.test/v/master.m3u8#f/a.ts"},
      {"https://h.test/v/seg.ts?x=1", "../b.ts?y", "https://h.test/v/seg.ts/../b.ts?y"},
      {"HTTPS://h.test", "a.ts", "https://h.test/a.ts"},
  };
  for (const auto& c : cases) {
    auto parsed = playlist_base(c.playlist);
    ASSERT_TRUE(parsed.has_value()) << c.playlist;
    EXPECT_EQ(playlist_line_url(*parsed, c.line), c.url) << c.playlist << " + " << c.line;
  }
  EXPECT_FALSE(playlist_base("not a url").has_value());
}

}  // namespace
