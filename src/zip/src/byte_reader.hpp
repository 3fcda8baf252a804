#pragma once
// Little-endian fields read from a bounded slice of the archive; a read past its end is refused.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

namespace sablo::zip {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The bytes from offset on, or nothing when offset lies past the end.
  [[nodiscard]] static std::optional<ByteReader> at(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    if (offset > bytes.size()) return std::nullopt;
    return ByteReader(bytes.subspan(static_cast<std::size_t>(offset)));
  }

  [[nodiscard]] std::size_t remaining() const { return bytes_.size() - pos_; }
  [[nodiscard]] bool has(std::uint64_t count) const { return count <= remaining(); }

  // Callers check has() first; a read past the end still stays inside the slice and gives zeros.
  [[nodiscard]] std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
  [[nodiscard]] std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }
  [[nodiscard]] std::uint64_t u64() { return take(8); }
  [[nodiscard]] std::span<const std::uint8_t> bytes(std::size_t count) {
    auto part = bytes_.subspan(pos_, std::min(count, remaining()));
    pos_ += part.size();
    return part;
  }
  void skip(std::size_t count) { (void)bytes(count); }

 private:
  std::uint64_t take(unsigned count) {
    std::uint64_t value = 0;
    auto part = bytes(count);
    for (std::size_t i = 0; i < part.size(); ++i) value |= std::uint64_t{part[i]} << (8 * i);
    return value;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace sablo::zip
