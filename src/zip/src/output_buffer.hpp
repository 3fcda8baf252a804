#pragma once
// The decompressed bytes of one entry, grown as the decoder writes and never past a limit, so that a
// recorded size or a small stream can make the reader allocate only what the data really holds.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace sablo::zip {

class OutputBuffer {
 public:
  explicit OutputBuffer(std::uint64_t limit) : limit_(limit) {}

  // Free room after the written bytes; empty once the limit is reached.
  [[nodiscard]] std::span<std::uint8_t> space() {
    if (written_ == bytes_.size() && bytes_.size() < limit_) {
      const std::uint64_t doubled = std::max<std::uint64_t>(kFirstStep, bytes_.size() * 2);
      bytes_.resize(static_cast<std::size_t>(std::min(limit_, doubled)));
    }
    return std::span(bytes_).subspan(written_);
  }
  void commit(std::size_t count) { written_ += count; }

  [[nodiscard]] std::vector<std::uint8_t> take() && {
    bytes_.resize(written_);
    return std::move(bytes_);
  }

 private:
  static constexpr std::uint64_t kFirstStep = 64 * 1024;

  std::uint64_t limit_;
  std::vector<std::uint8_t> bytes_;
  std::size_t written_ = 0;
};

}  // namespace sablo::zip
