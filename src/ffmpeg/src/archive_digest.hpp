#pragma once

#include <span>
#include <string_view>

namespace sablo::ffmpeg {

// True when the SHA-256 of bytes is the expected value: 64 hexadecimal digits, either case. Any other
// expected value matches nothing.
[[nodiscard]] bool digest_matches(std::span<const unsigned char> bytes, std::string_view expected_hex);

}  // namespace sablo::ffmpeg
