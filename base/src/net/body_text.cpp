/*
 * Turns a response body into UTF-8 text. body_text checks for a byte-order mark first; otherwise
 * charset_of reads the Content-Type charset and decode_as chooses UTF-8 cleanup, the UTF-16
 * decoder here or iconv. On each path, what cannot be decoded becomes U+FFFD instead of failing.
 */
#include "base/net/http_client.hpp"

#include "base/ascii.hpp"
#include "base/handles.hpp"
#include "base/utf8.hpp"

#include <cerrno>
#include <cstdint>

namespace base::net {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Writes the code point in 1 to 4 bytes by its range; U+00E9 gives 0xC3 0xA9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

enum class Endian { Little, Big };

std::string from_utf16(std::string_view in, Endian endian) {
  std::string out;
  out.reserve(in.size());
  auto unit = [&](std::size_t at) -> char16_t {
    auto a = static_cast<unsigned char>(in[at]), b = static_cast<unsigned char>(in[at + 1]);
    return endian == Endian::Little ? static_cast<char16_t>(a | (b << 8)) : static_cast<char16_t>((a << 8) | b);
  };
  std::size_t i = 0;
  while (i + 1 < in.size()) {
    char16_t u = unit(i);
    i += 2;
    // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = U+1F600. An unpaired high one becomes U+FFFD, and the unit after it is read
    // again on its own.
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < in.size()) {
        char16_t low = unit(i);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          i += 2;
          append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
          continue;
        }
      }
      out += kReplacement;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      out += kReplacement;
    } else {
      append_utf8(out, u);
    }
  }
  if (i < in.size()) out += kReplacement;  // an odd last byte
  return out;
}

// Any other charset through iconv; a byte iconv cannot convert becomes U+FFFD.
std::string from_iconv(iconv_t cd, std::string_view in) {
  std::string out;
  std::string buffer(4096, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  while (src_left > 0) {
    char* dst = buffer.data();
    std::size_t dst_left = buffer.size();
    std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    // The converted output is kept on every outcome; E2BIG only means the 4096-byte buffer filled,
    // so the loop goes on with it emptied.
    out.append(buffer.data(), buffer.size() - dst_left);
    if (r != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a truncated sequence at the end): replace one byte and go on.
    out += kReplacement;
    ++src;
    --src_left;
    // Resets iconv's shift state before resuming at the next byte.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The charset parameter of a Content-Type value, lower case, quotes removed; empty when none.
std::string charset_of(std::string_view content_type) {
  std::size_t semi = content_type.find(';');
  while (semi != std::string_view::npos) {
    std::string_view rest = content_type.substr(semi + 1);
    std::size_t next = rest.find(';');
    std::string_view param = trim(rest.substr(0, next));
    if (auto eq = param.find('=');
        eq != std::string_view::npos && base::equals_ignoring_ascii_case(trim(param.substr(0, eq)), "charset")) {
      std::string_view value = trim(param.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      return base::ascii_lower(value);
    }
    // Moves semi to the next ';' in the whole value; "text/html; q=1; Charset=\"UTF-8\"" passes q
    // and yields "utf-8".
    semi = next == std::string_view::npos ? next : semi + 1 + next;
  }
  return {};
}

std::string decode_as(std::string_view charset, std::string_view body) {
  if (charset.empty() || charset == "utf-8" || charset == "utf8" || charset == "unicode-1-1-utf-8") {
    return utf8_lossy(body);
  }
  // A body here had no byte-order mark, so a bare "utf-16" is read little-endian.
  if (charset == "utf-16le" || charset == "utf-16") return from_utf16(body, Endian::Little);
  if (charset == "utf-16be") return from_utf16(body, Endian::Big);
  // Web content labelled Latin-1 or ASCII is in practice windows-1252.
  std::string name(charset);
  if (name == "iso-8859-1" || name == "latin1" || name == "us-ascii" || name == "ascii") name = "windows-1252";
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  // iconv_open fails on a name it does not know; this is checked before wrapping, as IconvHandle
  // must hold only an opened handle.
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8_lossy(body);  // unrecognised: UTF-8
  base::IconvHandle owned(cd);
  return from_iconv(owned.get(), body);
}

}  // namespace

std::string body_text(const Response& response) {
  std::string_view body = response.body;
  // A mark outranks the header: a body starting "\xFF\xFE" is read as UTF-16LE even under
  // charset=utf-8.
  if (body.starts_with("\xEF\xBB\xBF")) return utf8_lossy(body.substr(3));
  if (body.starts_with("\xFF\xFE")) return from_utf16(body.substr(2), Endian::Little);
  if (body.starts_with("\xFE\xFF")) return from_utf16(body.substr(2), Endian::Big);
  return decode_as(charset_of(response.content_type), body);
}

}  // namespace base::net
