/*
 * Checks how an AssetTable built from Brotli-compressed files answers web UI requests. Files
 * compresses each plain text, keeps the compressed bytes in stored and builds the EmbeddedFile
 * entries from them once stored is complete, and table() turns those entries into an AssetTable.
 * The parameterised suite runs request paths through answer_asset_request and checks the body and
 * content type: percent escapes are decoded, folders find their index.html, extensionless paths
 * find a .html file, and anything unmatched gets the /index.html entry. Two further tests cover
 * whole decompression of a large file, corrupt data that counts as absent, and the one failure, a
 * missing entry.
 */
#include "appshell/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using appshell::AssetTable;
using appshell::EmbeddedFile;

// The buffer starts at Brotli's worst-case size plus slack; size goes in as that capacity and
// comes back as the bytes written, so the resize trims to the stream. A failed encode is only
// reported through EXPECT_TRUE, because this helper returns a value and cannot use ASSERT.
std::vector<std::uint8_t> compress(std::string_view plain) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                    reinterpret_cast<const std::uint8_t*>(plain.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// The PNG bytes begin with the standard eight-byte PNG signature, which is what gives "/picture"
// its image/png type below.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "pixels";
// The explicit length of 4 is needed because these bytes contain NULs, which would cut a plain
// C-string construction short.
const std::string kFont = std::string("\x00\x01\x00\x00", 4) + "glyphs";

// A small web UI build: the entry, a font, images, modules, a folder with its own index and a page.
struct Files {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> stored;
  std::vector<EmbeddedFile> entries;

  Files(std::initializer_list<std::pair<std::string, std::string>> plain) {
    for (const auto& [path, content] : plain) stored.emplace_back(path, compress(content));
    for (const auto& [path, brotli] : stored) entries.push_back({path, brotli});
  }
  [[nodiscard]] AssetTable table() const { return AssetTable(entries); }
};

// Built once, on first use, and shared by every parameterised case.
const Files& web_ui() {
  static const Files files({{"/index.html", "<!doctype html>entry"},
                            {"/fonts/Geist.ttf", kFont},
                            {"/splash-background.png", kPng},
                            {"/picture", kPng},
                            {"/moravel-logo.svg", "<svg/>"},
                            {"/assets/root-BEHosPEo.js", "export {}"},
                            {"/assets/app-x1.css", "body{}"},
                            {"/docs/index.html", "docs"},
                            {"/about.html", "about"},
                            {"/caf\xC3\xA9.txt", "accented"},
                            {"/\xEF\xBF\xBD", "replacement"},
                            {"/50%off.txt", "sale"}});
  return files;
}

std::string text(const std::vector<std::uint8_t>& body) { return {body.begin(), body.end()}; }

struct RequestCase {
  std::string path;
  std::string body;
  std::string content_type;
};

// Gives each parameterised case a readable name in gtest output; the empty path would otherwise
// print as nothing.
void PrintTo(const RequestCase& c, std::ostream* out) { *out << (c.path.empty() ? "(empty)" : c.path); }

class AssetRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(AssetRequest, IsAnsweredWithTheRightFileAndType) {
  const auto& [path, body, content_type] = GetParam();
  const auto answer = answer_asset_request(web_ui().table(), path);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(text(answer->body), body);
  EXPECT_EQ(answer->content_type, content_type);
}

// Some traced cases: "/fonts/Geist%2Ettf" decodes %2E to "." and finds the font. "/Index.html"
// misses because matching is case-sensitive, so it gets the entry. "/%FF" and "/%E2%82" decode to
// invalid UTF-8 and find the file stored under the UTF-8 replacement character. In "/50%off.txt",
// "%of" is not a valid escape, so the path stays literal.
INSTANTIATE_TEST_SUITE_P(
    Paths, AssetRequest,
    ::testing::Values(RequestCase{"", "<!doctype html>entry", "text/html"},
                      RequestCase{"/", "<!doctype html>entry", "text/html"},
                      RequestCase{"/app/settings", "<!doctype html>entry", "text/html"},
                      RequestCase{"/splash/auth", "<!doctype html>entry", "text/html"},
                      RequestCase{"/missing.png", "<!doctype html>entry", "text/html"},
                      RequestCase{"/fonts/Geist.ttf", kFont, "application/font-sfnt"},
                      RequestCase{"/fonts/Geist.ttf/", kFont, "application/font-sfnt"},
                      RequestCase{"/fonts/Geist%2Ettf", kFont, "application/font-sfnt"},
                      RequestCase{"/splash-background.png", kPng, "image/png"},
                      RequestCase{"/picture", kPng, "image/png"},  // the signature decides, not the name
                      RequestCase{"/moravel-logo.svg", "<svg/>", "image/svg+xml"},
                      RequestCase{"/assets/root-BEHosPEo.js", "export {}", "text/javascript"},
                      RequestCase{"/assets/app-x1.css", "body{}", "text/css"},
                      RequestCase{"/about", "about", "text/html"}, RequestCase{"/docs", "docs", "text/html"},
                      RequestCase{"/docs/", "docs", "text/html"},
                      RequestCase{"/Index.html", "<!doctype html>entry", "text/html"},  // case matters
                      RequestCase{"/caf%C3%A9.txt", "accented", "application/octet-stream"},
                      RequestCase{"/%FF", "replacement", "application/octet-stream"},     // invalid UTF-8
                      RequestCase{"/%E2%82", "replacement", "application/octet-stream"},  // cut short
                      RequestCase{"/50%off.txt", "sale", "application/octet-stream"}));   // no escape

// The seeded generator makes the 3 MiB text the same on every run. The five bytes of "/broken.png"
// are not a valid Brotli stream. lookup gives nothing for that file as for a missing one, so the
// request falls back to the entry.
TEST(AssetTable, DecompressesLargeFilesWholeAndTreatsBrokenOnesAsAbsent) {
  std::mt19937 random(7);
  std::string large(3 * 1024 * 1024, '\0');
  for (auto& c : large) c = static_cast<char>('a' + random() % 4);  // compresses about 4:1
  const std::vector<std::uint8_t> broken{1, 2, 3, 4, 5};
  const Files files({{"/index.html", "entry"}, {"/large.bin", large}});
  auto entries = files.entries;
  entries.push_back({"/broken.png", broken});
  const AssetTable table(entries);

  EXPECT_EQ(text(table.lookup("/large.bin").value()), large);
  EXPECT_FALSE(table.lookup("/broken.png"));
  EXPECT_FALSE(table.lookup("/absent"));
  EXPECT_EQ(text(answer_asset_request(table, "/broken.png").value().body), "entry");
}

// With no /index.html there is nothing to fall back on, so an unknown path fails. The message
// quotes the path as requested, with its escapes undecoded; a stored file is still served.
TEST(AssetTable, FailsOnlyWithoutTheHtmlEntry) {
  const Files files({{"/a.js", "a"}});
  EXPECT_EQ(answer_asset_request(files.table(), "/b%20c/").error(), "asset not found: /b%20c/");
  EXPECT_TRUE(answer_asset_request(files.table(), "/a.js"));
}

}  // namespace
