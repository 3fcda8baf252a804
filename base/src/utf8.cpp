/*
 * Checks UTF-8 text against the strict encoding rules. find_utf8_fault scans from an offset and
 * reports the first bad or cut-off sequence. utf8_error turns the first fault into a message.
 * utf8_lossy calls the scanner again after each fault, copying the valid runs and putting U+FFFD
 * in place of each fault.
 */
#include "base/utf8.hpp"

namespace base {

namespace {

// How many continuation bytes a lead byte takes, and the range of its first one (which rules out
// overlong forms, surrogates and code points above U+10FFFF); 0 for a byte that cannot lead.
struct Lead {
  int continuation;
  unsigned char low, high;
};

Lead lead_of(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return {1, 0x80, 0xBF};
  // E0 needs a first continuation byte of A0 or more, which rejects overlong three-byte forms; ED
  // stops at 9F, which rejects surrogates.
  if (c == 0xE0) return {2, 0xA0, 0xBF};
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return {2, 0x80, 0xBF};
  if (c == 0xED) return {2, 0x80, 0x9F};
  if (c == 0xF0) return {3, 0x90, 0xBF};
  if (c >= 0xF1 && c <= 0xF3) return {3, 0x80, 0xBF};
  if (c == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::optional<Utf8Fault> find_utf8_fault(std::string_view text, std::size_t from) {
  std::size_t i = from;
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
      // When a sequence runs past the end, the fault is marked incomplete and its length counts
      // the lead byte plus the continuations matched so far, so a trailing "E2 82" gives length 2.
      if (i + k >= text.size()) return Utf8Fault{i, valid, true};
      auto next = static_cast<unsigned char>(text[i + k]);
      unsigned char low = k == 1 ? lead.low : 0x80, high = k == 1 ? lead.high : 0xBF;
      ok = next >= low && next <= high;
      if (ok) ++valid;
    }
    // A byte that cannot lead gives length 1; a wrong continuation gives the bytes matched before
    // it, so a rescan starts at the offending byte.
    if (!ok) return Utf8Fault{i, valid, false};
    i += valid;
  }
  return std::nullopt;
}

std::optional<std::string> utf8_error(std::string_view text) {
  auto fault = find_utf8_fault(text);
  if (!fault) return std::nullopt;
  if (fault->incomplete) return "incomplete utf-8 byte sequence from index " + std::to_string(fault->at);
  return "invalid utf-8 sequence of " + std::to_string(fault->length) + " bytes from index " +
         std::to_string(fault->at);
}

std::string utf8_lossy(std::string_view text) {
  constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (auto fault = find_utf8_fault(text, i)) {
    out.append(text.substr(i, fault->at - i));
    out += replacement;
    // An incomplete fault can only reach the end of the text, so copying stops there. Otherwise
    // only the faulty bytes are skipped: "E2 41" replaces E2 alone and then checks 'A' again.
    i = fault->incomplete ? text.size() : fault->at + fault->length;
  }
  out.append(text.substr(i));
  return out;
}

}  // namespace base
