#pragma once
// Release keys and packages made at test time: minisign key pairs over OpenSSL's Ed25519, signatures
// in the .minisig form, and gzip-compressed ustar packages.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sablo::test {

class TestKey {
 public:
  explicit TestKey(std::uint64_t key_id);
  ~TestKey();
  TestKey(TestKey&&) noexcept;

  // The updater's `pubkey` setting: base64 of the public key file.
  [[nodiscard]] std::string public_key_setting() const;
  // A .minisig text for `data`; `prehashed` picks "ED" (BLAKE2b-512 of the data) over "Ed".
  [[nodiscard]] std::string sign(const std::string& data, const std::string& trusted_comment = "timestamp:1 file:pkg",
                                 bool prehashed = true) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct PackageEntry {
  std::string name;
  std::string bytes;
  unsigned mode = 0644;
  char type = '0';  // '0' file, '5' folder, '2' symbolic link
};

[[nodiscard]] std::string make_package(const std::vector<PackageEntry>& entries);

[[nodiscard]] std::string base64(const std::string& bytes);

}  // namespace sablo::test
