#include "appshell/assets.hpp"

#include <array>
#include <cstring>
#include <string>

namespace appshell {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%" that is not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return bytes;
}

struct Utf8Step {
  bool valid;
  std::size_t length;  // of the sequence, or of the invalid part that one replacement character stands for
};

// Reads one sequence at the start of bytes; an invalid part is the longest prefix that could have begun a
// valid sequence (at least one byte), as lossy UTF-8 decoders replace it.
Utf8Step utf8_step(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {true, 1};
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {false, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    const bool fits = i < bytes.size() && byte(i) >= (i == 1 ? low : 0x80) && byte(i) <= (i == 1 ? high : 0xBF);
    if (!fits) return {false, i};
  }
  return {true, length};
}

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const auto step = utf8_step(bytes);
    if (step.valid) {
      text.append(bytes.substr(0, step.length));
    } else {
      text.append("\xEF\xBF\xBD");
    }
    bytes.remove_prefix(step.length);
  }
  return text;
}

bool starts_with_bytes(const std::vector<std::uint8_t>& body, std::string_view signature) {
  return body.size() >= signature.size() && std::memcmp(body.data(), signature.data(), signature.size()) == 0;
}

std::optional<std::string_view> type_from_signature(const std::vector<std::uint8_t>& body) {
  using namespace std::string_view_literals;
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> signatures{{
      {"\x89PNG\r\n\x1A\n"sv, "image/png"sv},
      {"\xFF\xD8\xFF"sv, "image/jpeg"sv},
      {"\x00\x01\x00\x00"sv, "application/font-sfnt"sv},
      {"OTTO"sv, "application/font-sfnt"sv},
      {"wOF2"sv, "font/woff2"sv},
  }};
  for (const auto& [signature, type] : signatures) {
    if (starts_with_bytes(body, signature)) return type;
  }
  return std::nullopt;
}

std::string_view type_from_extension(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> types{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".ttf", "application/font-sfnt"},
  }};
  for (const auto& [extension, type] : types) {
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

std::string content_type(std::string_view path, const std::vector<std::uint8_t>& body) {
  // An SVG is text that could begin with anything: its content is never examined.
  if (!path.ends_with(".svg")) {
    if (const auto type = type_from_signature(body)) return std::string(*type);
  }
  return std::string(type_from_extension(path));
}

}  // namespace

std::expected<AssetResponse, std::string> answer_asset_request(const AssetTable& table, std::string_view path) {
  std::string_view trimmed = path;
  if (trimmed.ends_with('/')) trimmed.remove_suffix(1);
  const std::string decoded = replace_invalid_utf8(percent_decode(trimmed));
  const std::string name = decoded.empty() ? "index.html" : (decoded.starts_with('/') ? decoded.substr(1) : decoded);

  // Route addresses have no file of their own: the HTML entry answers them and the page's router shows the route.
  const std::array candidates{"/" + name, "/" + name + ".html", "/" + name + "/index.html", std::string("/index.html")};
  for (const auto& candidate : candidates) {
    if (auto body = table.lookup(candidate)) {
      auto type = content_type(candidate, *body);
      return AssetResponse{std::move(*body), std::move(type)};
    }
  }
  return std::unexpected("asset not found: " + std::string(path));
}

}  // namespace appshell
