/*
 * Checks minisign signatures with OpenSSL. parse_public_key unwraps the base64 key file and its
 * key line into a key id and an Ed25519 key. verify reads the first four lines of a .minisig text
 * and matches the key id. It then checks the Ed25519 signature over the data itself or over its
 * BLAKE2b-512 digest. After that it checks the second signature, which covers the first signature
 * followed by the trusted comment, and only then returns that comment.
 */
#include "minisign.hpp"

#include "base/base64.hpp"
#include "base/handles.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

namespace appshell::minisign {

namespace {

using PkeyPtr = base::Owned<EVP_PKEY, EVP_PKEY_free>;
using MdCtxPtr = base::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

std::vector<std::uint8_t> unbase64(std::string_view text) {
  auto bytes = base::base64_decode(text);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Splits on "\n" and drops one trailing "\r" from each line. A final newline adds no empty line,
// but empty lines in the middle are kept: "a\r\n\nb\n" gives {"a", "", "b"}.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

bool ed25519_verify(const PublicKey& key, std::span<const std::uint8_t> signature, std::string_view message) {
  PkeyPtr pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()));
  MdCtxPtr ctx(EVP_MD_CTX_new());
  // Ed25519 verifies the message in one pass with no separate digest, so the digest argument of
  // EVP_DigestVerifyInit is null. A key that OpenSSL refuses becomes false rather than an error.
  if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::expected<std::string, std::string> blake2b512(std::string_view data) {
  // The buffer is sized for the largest digest OpenSSL writes, then cut to the size it reports,
  // which is 64 bytes for BLAKE2b-512.
  std::string digest(EVP_MAX_MD_SIZE, '\0');
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(digest.data()), &size, EVP_blake2b512(),
                 nullptr) != 1)
    return std::unexpected("BLAKE2b-512 is not available");
  digest.resize(size);
  return digest;
}

std::unexpected<std::string> invalid(std::string_view what) {
  return std::unexpected("invalid signature: " + std::string(what));
}

}  // namespace

std::string key_id_text(const std::array<std::uint8_t, 8>& key_id) {
  std::string text;
  // Bytes are written from last to first, so the id reads as a little-endian number: {0x01, 0x02,
  // ..., 0x08} becomes "0807060504030201".
  for (auto byte = key_id.rbegin(); byte != key_id.rend(); ++byte) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", *byte);
    text += hex;
  }
  return text;
}

std::expected<PublicKey, std::string> parse_public_key(std::string_view base64_key_file) {
  // The key file itself arrives as base64, so it is decoded once here, and its key line is decoded
  // again below.
  auto file = unbase64(base64_key_file);
  auto all = lines(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  // The key line is the first non-empty line that is not the untrusted comment.
  auto key_line =
      std::ranges::find_if(all, [](auto line) { return !line.empty() && !line.starts_with(kUntrustedPrefix); });
  if (key_line == all.end()) return std::unexpected("invalid public key: no key line");
  auto bytes = unbase64(*key_line);
  // 42 bytes: "Ed", the 8-byte key id and the 32-byte key.
  if (bytes.size() != 42 || bytes[0] != 'E' || bytes[1] != 'd')
    return std::unexpected("invalid public key: not an Ed25519 minisign key");
  PublicKey key;
  std::copy_n(bytes.begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes.begin() + 10, 32, key.key.begin());
  return key;
}

std::expected<std::string, std::string> verify(const PublicKey& key, std::string_view data,
                                               std::string_view signature_file) {
  auto all = lines(signature_file);
  // Any lines past the fourth are ignored.
  if (all.size() < 4 || !all[0].starts_with(kUntrustedPrefix) || !all[2].starts_with(kTrustedPrefix))
    return invalid("not a minisign signature file");
  auto signature = unbase64(all[1]);
  // 74 bytes: the two algorithm letters, the 8-byte key id and the 64-byte signature.
  if (signature.size() != 74) return invalid("bad signature line");
  // "ED" marks a signature over the BLAKE2b-512 digest of the data; "Ed" marks one over the data
  // itself.
  bool prehashed = signature[0] == 'E' && signature[1] == 'D';
  if (!prehashed && !(signature[0] == 'E' && signature[1] == 'd')) return invalid("unknown signature algorithm");
  std::array<std::uint8_t, 8> key_id;
  std::copy_n(signature.begin() + 2, 8, key_id.begin());
  // A different key id is reported with both ids in minisign's printed form, before any signature
  // check, because this key could not verify the signature anyway.
  if (key_id != key.key_id)
    return std::unexpected("the package was signed with another key (key id " + key_id_text(key_id) + ", expected " +
                           key_id_text(key.key_id) + ")");
  std::span<const std::uint8_t> sig(signature.data() + 10, 64);
  std::string message;
  if (prehashed) {
    auto digest = blake2b512(data);
    if (!digest) return std::unexpected(digest.error());
    message = std::move(*digest);
  }
  if (!ed25519_verify(key, sig, prehashed ? std::string_view(message) : data))
    return std::unexpected("the package signature does not verify");
  auto global = unbase64(all[3]);
  std::string_view trusted = all[2].substr(kTrustedPrefix.size());
  // The global signature covers the raw 64 signature bytes followed by the trusted comment without
  // its prefix, so a trusted comment cannot be moved onto another valid signature.
  std::string signed_comment(reinterpret_cast<const char*>(sig.data()), sig.size());
  signed_comment += trusted;
  if (global.size() != 64 || !ed25519_verify(key, global, signed_comment))
    return std::unexpected("the signature's trusted comment does not verify");
  return std::string(trusted);
}

}  // namespace appshell::minisign
