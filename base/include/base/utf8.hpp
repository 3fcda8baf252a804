#pragma once
// Strict UTF-8: finding the first invalid sequence, describing it, and decoding with replacement.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace base {

struct Utf8Fault {
  std::size_t at;      // where the invalid sequence starts
  std::size_t length;  // its maximal valid prefix (at least 1)
  bool incomplete;     // the text ends inside the sequence
};

// The first invalid sequence at or after `from`; nothing when the rest is valid.
[[nodiscard]] std::optional<Utf8Fault> find_utf8_fault(std::string_view text, std::size_t from = 0);

[[nodiscard]] inline bool is_valid_utf8(std::string_view text) { return !find_utf8_fault(text); }

// Nothing for valid text; otherwise "invalid utf-8 sequence of 1 bytes from index 3" or
// "incomplete utf-8 byte sequence from index 0".
[[nodiscard]] std::optional<std::string> utf8_error(std::string_view text);

// The text with each maximal invalid subpart replaced by one U+FFFD.
[[nodiscard]] std::string utf8_lossy(std::string_view text);

}  // namespace base
