/*
 * Fetches a master playlist from a local test server through get_m3u8_playlists and checks both
 * the result and the request it sends. The server answers each path from a table of Answer values
 * built by body(), or from a handler that can also chain redirects. The checks cover the sorted
 * JSON of variants, the exact request headers, which bodies count as a playlist, how many
 * redirects are followed, the returned and printed error texts, and a cap on decoded body size
 * that holds while the body streams in.
 */
#include "m3u8downloader/commands.hpp"

#include "gzip.hpp"
#include "hls_profile.hpp"
#include "http_test_server.hpp"
#include "peak_memory.hpp"

#include <gtest/gtest.h>

namespace {

using sablo::m3u8::get_m3u8_playlists;
using sablo::test::Answer;
using sablo::test::HttpTestServer;

// Three variants listed out of bandwidth order: two with relative lines and one absolute with no
// RESOLUTION, so sorting, joining and the null resolution all show in one result.
constexpr char kMaster[] =
    "#EXTM3U\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=1280000,RESOLUTION=1280x720\n"
    "720p/index.m3u8\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=2560000,RESOLUTION=1920x1080\n"
    "1080p/index.m3u8\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=640000\n"
    "https://cdn.test/audio.m3u8\n";

// Builds a canned answer; status defaults to 200, so only the error cases pass a third argument.
Answer body(std::string text, sablo::test::Headers headers = {}, int status = 200) {
  Answer a;
  a.status = status;
  a.body = std::move(text);
  a.headers = std::move(headers);
  return a;
}

// Relative lines join the playlist's folder with its query dropped, so /v/master.m3u8?t=1 plus
// 720p/index.m3u8 gives /v/720p/index.m3u8; the absolute audio URL is kept as written and sorts
// last at 640000.
TEST(GetM3u8Playlists, ListsVariantsHighestFirstAsOrderedJson) {
  HttpTestServer server(HttpTestServer::routes({{"/v/master.m3u8?t=1", body(kMaster)}}));
  auto variants = get_m3u8_playlists(server.base_url() + "/v/master.m3u8?t=1");
  ASSERT_TRUE(variants.has_value()) << variants.error();
  std::string b = server.base_url();
  EXPECT_EQ(sablo::m3u8::to_json(*variants).dump(),
            R"([{"bandwidth":2560000,"resolution":"1920x1080","url":")" + b +
                R"(/v/1080p/index.m3u8"},)"
                R"({"bandwidth":1280000,"resolution":"1280x720","url":")" +
                b +
                R"(/v/720p/index.m3u8"},)"
                R"({"bandwidth":640000,"resolution":null,"url":"https://cdn.test/audio.m3u8"}])");

  sablo::test::Headers expected = {{"Host", b.substr(7)},
                                   {"User-Agent", std::string(sablo::m3u8::kHlsUserAgent)},
                                   {"Accept", "*/*"},
                                   {"Accept-Language", "en-US,en;q=0.9"},
                                   {"Accept-Encoding", "gzip, deflate, br"},
                                   {"Range", "bytes=0-"},
                                   {"Sec-Fetch-Dest", "empty"},
                                   {"Sec-Fetch-Mode", "cors"},
                                   {"Sec-Fetch-Site", "cross-site"}};
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].headers, expected);
  EXPECT_EQ(sablo::m3u8::kHlsUserAgent.size(), 80u);
}

TEST(GetM3u8Playlists, AcceptsOnlyTextThatStartsWithTheTag) {
  std::string redirects_to_master = "/hop10";
  // Paths starting with /hop form a redirect chain: /hopN redirects to /hop(N-1) and /hop0 serves
  // the master, so /hopN costs N redirects; any path not in the table gets an empty 404.
  HttpTestServer server([&](const sablo::test::RecordedRequest& r) {
    const std::map<std::string, Answer> table = {
        {"/bom", body("\xEF\xBB\xBF#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\na.m3u8\n")},
        {"/utf16", body(std::string("\xFF\xFE#\0E\0X\0T\0M\0\x33\0U\0", 16))},
        {"/gzip", body(sablo::test::gzip(kMaster), {{"Content-Encoding", "gzip"}})},
        {"/only-tag", body("#EXTM3U")},
        {"/space", body(" #EXTM3U\na")},
        {"/empty-line", body("\n#EXTM3U\na")},
        {"/lower", body("#extm3u\na")},
        {"/short", body("#EXTM3")},
        {"/error-page", body("#EXTM3U-looking but 404", {}, 404)},
        {"/html-404", body("<html>Not Found</html>", {}, 404)},
    };
    if (r.target.starts_with("/hop")) {
      int n = std::stoi(r.target.substr(4));
      return n == 0 ? body(kMaster) : Answer::redirect("/hop" + std::to_string(n - 1));
    }
    auto it = table.find(r.target);
    return it == table.end() ? body("", {}, 404) : it->second;
  });
  auto list = [&](const std::string& path) { return get_m3u8_playlists(server.base_url() + path); };

  // A UTF-8 byte order mark before the tag is accepted and its one variant listed; a UTF-16 body
  // also passes, and a gzip body is decoded before the check, giving kMaster's three variants.
  ASSERT_TRUE(list("/bom").has_value());
  EXPECT_EQ(list("/bom")->size(), 1u);
  EXPECT_TRUE(list("/utf16").has_value());
  ASSERT_TRUE(list("/gzip").has_value());
  EXPECT_EQ(list("/gzip")->size(), 3u);
  // The bare tag with nothing after it is a valid playlist with no variants.
  ASSERT_TRUE(list("/only-tag").has_value());
  EXPECT_TRUE(list("/only-tag")->empty());
  // An error page that happens to start with the tag is read like any playlist.
  EXPECT_TRUE(list("/error-page").has_value());
  // A leading space or blank line, a lowercase tag, a cut-off tag and a 404 page without the tag
  // all give the same error text.
  for (const char* path : {"/space", "/empty-line", "/lower", "/short", "/html-404"}) {
    auto r = list(path);
    ASSERT_FALSE(r.has_value()) << path;
    EXPECT_EQ(r.error(), "Invalid M3U8 content received") << path;
  }
  // Ten redirects are followed; the eleventh makes the request fail with the client's request
  // error text.
  EXPECT_TRUE(list("/hop10").has_value());
  auto too_many = list("/hop11");
  ASSERT_FALSE(too_many.has_value());
  EXPECT_TRUE(too_many.error().starts_with("error sending request for url (")) << too_many.error();
}

TEST(GetM3u8Playlists, RequestFailuresAreTheClientText) {
  testing::internal::CaptureStdout();
  auto r = get_m3u8_playlists("file:///etc/hostname");
  std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("error sending request for url (file:///etc/hostname): ")) << r.error();
  EXPECT_EQ(printed, "Failed to fetch M3U8: " + r.error() + "\n");

  // With the DropBody fault the response arrives but reading its text fails, which is printed
  // under a different prefix than a failed request.
  Answer broken = body(std::string(1000, '#'));
  broken.fault = Answer::Fault::DropBody;
  HttpTestServer server(HttpTestServer::routes({{"/broken", broken}}));
  testing::internal::CaptureStdout();
  auto b = get_m3u8_playlists(server.base_url() + "/broken");
  printed = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(b.has_value());
  EXPECT_EQ(printed, "Failed to get response text: " + b.error() + "\n");
}

TEST(GetM3u8Playlists, APlaylistThatDecodesPastSixteenMebibytesIsRefusedAsItArrives) {
  using sablo::test::kMib;
  // The compressed body is small but inflates far past the limit; 16777216 bytes is 16 MiB, and
  // the peak-memory bound of 16 MiB plus 64 MiB shows the body is refused while it streams in, not
  // after it is fully decoded.
  Answer bomb = body(sablo::test::gzip_bomb(256, '#'), {{"Content-Encoding", "gzip"}});
  HttpTestServer server(HttpTestServer::routes({{"/bomb.m3u8", bomb}}));
  sablo::test::reset_peak_memory();
  auto variants = get_m3u8_playlists(server.base_url() + "/bomb.m3u8");
  EXPECT_LT(sablo::test::peak_memory_bytes(), 16 * kMib + 64 * kMib);
  ASSERT_FALSE(variants.has_value());
  EXPECT_EQ(variants.error(), "error reading response body from url (" + server.base_url() +
                                  "/bomb.m3u8): response body is larger than 16777216 bytes");
}

}  // namespace
