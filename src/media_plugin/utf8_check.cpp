#include "utf8_check.hpp"

namespace sablo::media {

namespace {

// How many continuation bytes a lead byte takes, and the range of its first one (which rules out
// overlong forms, surrogates and code points above U+10FFFF); 0 for a byte that cannot lead.
struct Lead {
  int continuation;
  unsigned char low, high;
};

Lead lead_of(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return {1, 0x80, 0xBF};
  if (c == 0xE0) return {2, 0xA0, 0xBF};
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return {2, 0x80, 0xBF};
  if (c == 0xED) return {2, 0x80, 0x9F};
  if (c == 0xF0) return {3, 0x90, 0xBF};
  if (c >= 0xF1 && c <= 0xF3) return {3, 0x80, 0xBF};
  if (c == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::optional<std::string> utf8_error(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    Lead lead = lead_of(c);
    std::size_t valid = 1;
    bool ok = lead.continuation > 0;
    for (int k = 1; ok && k <= lead.continuation; ++k) {
      if (i + k >= text.size()) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
      auto next = static_cast<unsigned char>(text[i + k]);
      unsigned char low = k == 1 ? lead.low : 0x80, high = k == 1 ? lead.high : 0xBF;
      ok = next >= low && next <= high;
      if (ok) ++valid;
    }
    if (!ok)
      return "invalid utf-8 sequence of " + std::to_string(valid) + " bytes from index " + std::to_string(i);
    i += valid;
  }
  return std::nullopt;
}

}  // namespace sablo::media
