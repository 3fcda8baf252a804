/*
 * Checks body_text, which turns a Response body into UTF-8 text. A byte order mark at the very
 * start decides the encoding and is dropped. Otherwise the charset parameter of content_type
 * decides, whether quoted or not. Unlabelled or unknown text is read as UTF-8. Malformed
 * sequences, surrogates and a mark found after the start become replacement characters instead of
 * failing the call.
 */
#include "base/net/http_client.hpp"

#include <gtest/gtest.h>

namespace {

using base::net::body_text;
using base::net::Response;

TEST(BodyText, ByteOrderMarkThenCharsetThenUtf8) {
  struct Case {
    const char* name;
    std::string content_type;
    std::string body;
    std::string text;
  };
  // Bodies holding NUL bytes are built with an explicit length, since a plain literal would end at
  // the first NUL.
  const Case cases[] = {
      {"plain UTF-8", "", "#EXTM3U \xC3\xA9", "#EXTM3U \xC3\xA9"},
      {"UTF-8 BOM dropped", "text/plain; charset=iso-8859-1", "\xEF\xBB\xBF#EXTM3U", "#EXTM3U"},
      {"UTF-16LE BOM", "", std::string("\xFF\xFE#\0E\0\xE9\0", 8), "#E\xC3\xA9"},
      {"UTF-16BE BOM", "", std::string("\xFE\xFF\0#\xD8\x3D\xDE\x00", 8), "#\xF0\x9F\x98\x80"},
      {"Latin-1 label", "application/vnd.apple.mpegurl; charset=ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
      {"quoted charset", "text/plain;charset=\"windows-1252\"", "\x80", "\xE2\x82\xAC"},
      {"UTF-16LE label", "text/plain; charset=utf-16le", std::string("A\0", 2), "A"},
      {"unknown charset is UTF-8", "text/plain; charset=no-such-set", "\xC3\xA9", "\xC3\xA9"},
      {"invalid UTF-8 replaced", "",
       "a\xFF"
       "b\xE2\x82",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {"surrogate in UTF-8 replaced", "", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"lone UTF-16 surrogate replaced", "",
       std::string("\xFF\xFE\x00\xD8"
                   "A\0",
                   6),
       "\xEF\xBF\xBD"
       "A"},
      {"UTF-16BE BOM is not looked for after the start", "", " \xFE\xFF", " \xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  // Only content_type and body are set; every other Response field keeps its default.
  for (const auto& c : cases) {
    Response r;
    r.content_type = c.content_type;
    r.body = c.body;
    EXPECT_EQ(body_text(r), c.text) << c.name;
  }
}

}  // namespace
