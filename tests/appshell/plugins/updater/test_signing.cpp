/*
 * Builds minisign-style key material, signatures and gzip-compressed ustar packages for the
 * updater tests. TestKey keeps an OpenSSL Ed25519 key and an 8-byte key id behind a pointer to its
 * implementation. public_key_setting writes the public key file text and base64-encodes it, and
 * sign produces a signature text holding a data signature plus a global signature. make_package
 * lays out a 512-byte header and padded data blocks for each entry, then gzips the archive.
 */
#include "test_signing.hpp"

#include "base/base64.hpp"
#include "gzip.hpp"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace sablo::test {

namespace {

std::string raw(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

struct TestKey::Impl {
  EVP_PKEY* key = nullptr;
  std::string id;  // 8 bytes, as in the files
  ~Impl() { EVP_PKEY_free(key); }

  // Ed25519 takes no separate digest, so signing runs in one DigestSign call and produces 64
  // bytes.
  std::string ed25519(const std::string& message) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::vector<unsigned char> sig(64);
    size_t size = sig.size();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(ctx, sig.data(), &size, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(ctx);
    return raw(sig);
  }
};

TestKey::TestKey(std::uint64_t key_id) : impl_(std::make_unique<Impl>()) {
  impl_->key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (!impl_->key) throw std::runtime_error("Ed25519 key generation failed");
  // The id is stored least significant byte first, so key id 0x0102 becomes the bytes 02 01 00 00
  // 00 00 00 00.
  for (int i = 0; i < 8; ++i) impl_->id.push_back(static_cast<char>((key_id >> (8 * i)) & 0xff));
}

TestKey::~TestKey() = default;
TestKey::TestKey(TestKey&&) noexcept = default;

std::string TestKey::public_key_setting() const {
  std::vector<unsigned char> pk(32);
  size_t size = pk.size();
  EVP_PKEY_get_raw_public_key(impl_->key, pk.data(), &size);
  char id_hex[17];
  std::uint64_t id = 0;
  // Rebuilds the number from the last byte down, so the comment line shows the key id itself:
  // 0x0102 prints as 0000000000000102.
  for (int i = 7; i >= 0; --i) id = (id << 8) | static_cast<unsigned char>(impl_->id[i]);
  std::snprintf(id_hex, sizeof id_hex, "%016llX", static_cast<unsigned long long>(id));
  std::string file = std::string("untrusted comment: minisign public key: ") + id_hex + "\n" +
                     base::base64_encode("Ed" + impl_->id + raw(pk)) + "\n";
  return base::base64_encode(file);
}

std::string TestKey::sign(const std::string& data, const std::string& trusted_comment, bool prehashed) const {
  std::string message = data;
  if (prehashed) {
    std::vector<unsigned char> digest(64);
    unsigned int size = 0;
    // In prehashed form the signature covers the 64-byte BLAKE2b-512 digest of the data instead of
    // the data itself.
    EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_blake2b512(), nullptr);
    message = raw(digest);
  }
  std::string sig = impl_->ed25519(message);
  // The global signature covers the data signature followed by the trusted comment, which ties the
  // comment to that signature.
  std::string global = impl_->ed25519(sig + trusted_comment);
  return "untrusted comment: signature from minisign secret key\n" +
         base::base64_encode((prehashed ? "ED" : "Ed") + impl_->id + sig) + "\ntrusted comment: " + trusted_comment +
         "\n" + base::base64_encode(global) + "\n";
}

std::string make_package(const std::vector<PackageEntry>& entries) {
  std::string tar;
  for (const auto& e : entries) {
    char header[512] = {};
    // Fields sit at the ustar offsets: name at 0, mode at 100, owner ids at 108 and 116, size at
    // 124, time at 136 and type at 156. Only plain files declare a size.
    std::snprintf(header, 100, "%s", e.name.c_str());
    std::snprintf(header + 100, 8, "%07o", e.mode);
    std::snprintf(header + 108, 8, "%07o", 0);
    std::snprintf(header + 116, 8, "%07o", 0);
    std::snprintf(header + 124, 12, "%011lo", static_cast<unsigned long>(e.type == '0' ? e.bytes.size() : 0));
    std::snprintf(header + 136, 12, "%011o", 0);
    header[156] = e.type;
    std::memcpy(header + 257,
                "ustar\0"
                "00",
                8);
    // The checksum is summed with its own eight bytes set to spaces, then written as six octal
    // digits and a NUL, leaving the last space in place.
    std::memset(header + 148, ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    std::snprintf(header + 148, 8, "%06o", sum);
    tar.append(header, 512);
    if (e.type == '0') {
      tar += e.bytes;
      // Pads the data to a whole block: a 700-byte file gets (512 - 188) % 512 = 324 zero bytes,
      // and a 512-byte file gets none.
      tar.append((512 - e.bytes.size() % 512) % 512, '\0');
    }
  }
  // Two zero blocks mark the end of the archive.
  tar.append(1024, '\0');
  return gzip(tar);
}

}  // namespace sablo::test
