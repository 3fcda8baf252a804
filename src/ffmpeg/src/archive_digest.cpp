/*
 * Computes SHA-256 of the bytes with OpenSSL and compares it digit by digit with the expected hex
 * text, lower-cased one character at a time.
 */
#include "archive_digest.hpp"

#include "base/ascii.hpp"

#include <openssl/evp.h>

namespace sablo::ffmpeg {

bool digest_matches(std::span<const unsigned char> bytes, std::string_view expected_hex) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return false;
  // A 32-byte digest needs exactly 64 digits; a failed digest or any other length gives false.
  if (expected_hex.size() != 2 * std::size_t{length}) return false;
  constexpr char kDigits[] = "0123456789abcdef";
  for (unsigned int i = 0; i < length; ++i) {
    const char high = base::ascii_lower(expected_hex[2 * i]);
    const char low = base::ascii_lower(expected_hex[2 * i + 1]);
    // Each byte gives two digits: 0xA7 must match "a" and then "7".
    if (high != kDigits[digest[i] >> 4] || low != kDigits[digest[i] & 0xf]) return false;
  }
  return true;
}

}  // namespace sablo::ffmpeg
