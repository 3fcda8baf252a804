#pragma once
// minisign signatures (Ed25519, the file itself or its BLAKE2b-512 hash signed), checked with OpenSSL.
//
// The public key is given as base64 text of a minisign public key file: a comment line, then the key
// line (base64 of "Ed", the 8-byte key id and the 32-byte Ed25519 key). A signature is the text of a
// .minisig file: untrusted comment, signature line ("Ed" or "ED", key id, 64-byte signature), trusted
// comment, and the signature over the signature and the trusted comment.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace appshell::minisign {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id;
  std::array<std::uint8_t, 32> key;
};

// The key id as minisign prints it: the 8 bytes read as a little-endian number, 16 upper-case hex digits.
[[nodiscard]] std::string key_id_text(const std::array<std::uint8_t, 8>& key_id);

[[nodiscard]] std::expected<PublicKey, std::string> parse_public_key(std::string_view base64_key_file);

// The trusted comment when `signature_file` is a valid signature of `data` by `key`, that comment included.
[[nodiscard]] std::expected<std::string, std::string> verify(const PublicKey& key, std::string_view data,
                                                             std::string_view signature_file);

}  // namespace appshell::minisign
