#pragma once
// A small ZIP writer for tests: stored, Deflate, XZ and Zstandard entries compressed here, or data
// compressed elsewhere under any method number, and records that can be made to lie (flags, CRC-32,
// sizes) to build the damaged archives a reader must refuse.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sablo::test {

using Bytes = std::vector<std::uint8_t>;

[[nodiscard]] Bytes to_bytes(std::string_view text);

enum class Codec { Stored, Deflate, Xz, Zstd };

struct WriterEntry {
  std::string name{};
  Bytes data{};
  Codec codec = Codec::Deflate;
  // Set to write these bytes under this method number in place of compressing data.
  std::optional<std::uint16_t> raw_method{};
  std::optional<Bytes> raw_data{};
  std::uint16_t flags = 0;
  std::optional<std::uint32_t> crc32{};              // in place of the data's own
  std::optional<std::uint64_t> uncompressed_size{};  // in place of the data's own
  Bytes central_extra{};                             // more extra fields in the central record
};

enum class Zip64 { No, Yes };

// The archive: local headers and data, then the central directory in entry order, then the end record
// (with ZIP64 the sizes and offsets move into ZIP64 fields and records).
[[nodiscard]] Bytes write_zip(const std::vector<WriterEntry>& entries, Zip64 zip64 = Zip64::No);

}  // namespace sablo::test
