/*
 * Exercises download_segment, which fetches a URL into the file named by a playlist line inside a
 * folder, through one HLS client, stop flag and byte buffer that every call in a test shares. Each
 * test gets a fresh folder from mkdtemp, removed afterwards, and a local HTTP server whose
 * recorded requests show what was sent. The cases cover the saved bytes and request headers,
 * refused status codes and non-media bodies, names refused before any request, transfers that
 * break off, and a compressed body whose decoded size passes the cap.
 */
#include "segment_download.hpp"
#include "read_file.hpp"

#include "gzip.hpp"
#include "hls_profile.hpp"
#include "http_test_server.hpp"
#include "peak_memory.hpp"
#include "ts_packets.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using sablo::m3u8::download_segment;
using sablo::test::Answer;
using sablo::test::HttpTestServer;

class SegmentDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer is passed and the
    // changed text is kept as the folder.
    std::string dir = (std::filesystem::temp_directory_path() / "sablo-segment-test-XXXXXX").string();
    // ASSERT in SetUp stops the test before its body runs when no folder could be made.
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    folder_ = dir;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::expected<std::filesystem::path, std::string> fetch(const HttpTestServer& server, const std::string& line,
                                                          const std::string& path = "/seg") {
    return download_segment(server.base_url() + path, line, folder_, *client_, stop_, buffer_);
  }

  std::filesystem::path folder_;
  // Built once per test with no optional argument and dereferenced on every fetch.
  std::expected<base::net::Client, std::string> client_ = sablo::m3u8::make_hls_client(std::nullopt);
  std::atomic<bool> stop_{false};
  std::string buffer_;
};

// The default body is one 188-byte packet holding "data", enough to pass the downloader's media
// check.
Answer with_status(int status, std::string body = sablo::test::ts_packets("data")) {
  Answer a;
  a.status = status;
  a.body = std::move(body);
  return a;
}

TEST_F(SegmentDownload, SavesUnderItsLineWithTheSegmentHeaders) {
  const std::string body = sablo::test::ts_packets(std::string("\0ts\xFF", 4));
  HttpTestServer server(HttpTestServer::routes({{"/seg", with_status(200, body)}}));
  // The old file is 400 bytes, longer than the 188-byte body, so reading back exactly the body
  // shows the file was replaced rather than written over in place.
  std::ofstream(folder_ / "a.ts") << std::string(400, 'o');
  auto saved = fetch(server, "a.ts");
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_EQ(*saved, folder_ / "a.ts");
  EXPECT_EQ(sablo::test::read_file(*saved), body);

  sablo::test::Headers expected = {{"Host", server.base_url().substr(7)},
                                   {"User-Agent", std::string(sablo::m3u8::kHlsUserAgent)},
                                   {"Accept", "*/*"},
                                   {"Accept-Language", "en-US,en;q=0.9"},
                                   {"Accept-Encoding", "gzip, deflate, br"},
                                   {"Sec-Fetch-Dest", "empty"},
                                   {"Sec-Fetch-Mode", "cors"},
                                   {"Sec-Fetch-Site", "cross-site"}};
  EXPECT_EQ(server.requests().at(0).headers, expected);
}

TEST_F(SegmentDownload, StatusOutside2xxOrABodyThatIsNoMediaFailsAndWritesNothing) {
  HttpTestServer server(
      HttpTestServer::routes({{"/299", with_status(299)},
                              {"/300", with_status(300)},
                              {"/404", with_status(404)},
                              {"/499", with_status(499)},
                              {"/empty", with_status(200, "")},
                              {"/playlist", with_status(200, "#EXTM3U\n#EXTINF:1,\n/etc/passwd\n")}}));
  // 299 still lies in the 2xx range, so it is saved like a 200.
  EXPECT_TRUE(fetch(server, "ok.ts", "/299").has_value());
  EXPECT_EQ(fetch(server, "b.ts", "/300").error(), "Failed to download TS file: HTTP 300 Multiple Choices");
  EXPECT_EQ(fetch(server, "c.ts", "/404").error(), "Failed to download TS file: HTTP 404 Not Found");
  // A code with no known reason phrase is reported with a placeholder text.
  EXPECT_EQ(fetch(server, "d.ts", "/499").error(), "Failed to download TS file: HTTP 499 <unknown status code>");
  for (const char* name : {"b.ts", "c.ts", "d.ts"}) EXPECT_FALSE(std::filesystem::exists(folder_ / name)) << name;

  // A body that is no media segment is never written where the converter would read it.
  EXPECT_EQ(fetch(server, "e.ts", "/empty").error(), "Downloaded TS file is not a media segment: e.ts");
  EXPECT_EQ(fetch(server, "p.ts", "/playlist").error(), "Downloaded TS file is not a media segment: p.ts");
  for (const char* name : {"e.ts", "p.ts"}) EXPECT_FALSE(std::filesystem::exists(folder_ / name)) << name;
}

TEST_F(SegmentDownload, NamesThatLeaveTheFolderAreRefusedBeforeAnyRequest) {
  HttpTestServer server(HttpTestServer::routes({{"/seg", with_status(200)}}));
  const std::string refused[] = {"../x.ts",
                                 "/etc/x",
                                 "a\\b",
                                 "C:x.ts",
                                 "..",
                                 ".",
                                 "",
                                 "CON.ts",
                                 "nul",
                                 "com1",
                                 "LPT9.log",
                                 std::string("a\0b.ts", 6),
                                 "http://other.test/x.ts"};
  for (const auto& line : refused) {
    auto r = fetch(server, line);
    ASSERT_FALSE(r.has_value()) << line;
    EXPECT_EQ(r.error(), "Invalid TS file name: " + line);
  }
  // No refused name reached the server or left anything in the folder.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(std::filesystem::is_empty(folder_));

  // These pass although they resemble refused ones: ".." inside a name, COM0 beside com1, a name
  // starting with con, and a query suffix.
  for (const char* fine : {"a..b.ts", "COM0.ts", "console.ts", "seg.ts?x=1"})
    EXPECT_TRUE(fetch(server, fine).has_value()) << fine;
}

TEST_F(SegmentDownload, ABodyThatBreaksOffLeavesAnEmptyFileAndTheClientText) {
  Answer broken = with_status(200, std::string(4096, 'x'));
  broken.fault = Answer::Fault::DropBody;
  Answer dropped;
  dropped.fault = Answer::Fault::Drop;
  HttpTestServer server(HttpTestServer::routes({{"/broken", broken}, {"/dropped", dropped}}));

  auto r = fetch(server, "b.ts", "/broken");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("error reading response body from url (")) << r.error();
  // The cut-off body leaves the file in place but empty, so no partial data remains.
  EXPECT_EQ(std::filesystem::file_size(folder_ / "b.ts"), 0u);

  auto d = fetch(server, "d.ts", "/dropped");
  ASSERT_FALSE(d.has_value());
  EXPECT_TRUE(d.error().starts_with("error sending request for url (")) << d.error();
  // A connection dropped before any response leaves no file at all.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "d.ts"));
}

TEST_F(SegmentDownload, ASegmentThatDecodesPastSixtyFourMebibytesIsRefusedAsItArrives) {
  using sablo::test::kMib;
  // The compressed body decodes to 256 MiB, four times the cap.
  Answer bomb = with_status(200, sablo::test::gzip_bomb(256));
  bomb.headers = {{"Content-Encoding", "gzip"}};
  HttpTestServer server(HttpTestServer::routes({{"/seg", bomb}}));
  sablo::test::reset_peak_memory();
  auto r = fetch(server, "bomb.ts");
  // Staying under 128 MiB at peak shows the body is refused while it streams rather than after
  // being decoded whole.
  EXPECT_LT(sablo::test::peak_memory_bytes(), 64 * kMib + 64 * kMib);
  ASSERT_FALSE(r.has_value());
  // 67108864 is 64 MiB, that is 64 times 1048576.
  EXPECT_EQ(r.error(), "error reading response body from url (" + server.base_url() +
                           "/seg): response body is larger than 67108864 bytes");
}

}  // namespace
