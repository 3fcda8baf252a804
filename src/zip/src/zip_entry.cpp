// Opening an entry by its local header, and reading it whole with its CRC-32 verified.

#include "byte_reader.hpp"
#include "decompress.hpp"
#include "zip/zip_archive.hpp"
#include "zip_errors.hpp"

#include <zlib.h>

#include <algorithm>

namespace sablo::zip {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kLocalSize = 30;
constexpr std::uint16_t kEncryptedFlag = 1u << 0;
// An archive can record any size and a small stream can decode to it: no entry grows past this.
constexpr std::uint64_t kLargestEntry = std::uint64_t{512} << 20;

std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes 32-bit lengths.
  for (std::size_t done = 0; done < bytes.size();) {
    const auto part = static_cast<uInt>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    crc = crc32(crc, bytes.data() + done, part);
    done += part;
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace

std::expected<ZipEntry, std::string> ZipArchive::open_entry(std::size_t index) const {
  const EntryRecord& record = records_.at(index);
  auto local = ByteReader::at(bytes_, record.local_header_offset);
  if (!local || !local->has(kLocalSize)) return std::unexpected(unexpected_end());
  if (local->u32() != kLocalSignature) return std::unexpected(invalid_archive("invalid local file header"));
  local->skip(22);
  const std::uint16_t name_length = local->u16();
  const std::uint16_t extra_length = local->u16();
  if (!local->has(std::size_t{name_length} + extra_length)) return std::unexpected(unexpected_end());
  local->skip(std::size_t{name_length} + extra_length);

  if (record.flags & kEncryptedFlag) return std::unexpected(unsupported_archive("Password required to decrypt file"));
  if (!is_supported_method(record.method))
    return std::unexpected(unsupported_archive("Compression method not supported"));
  if (!local->has(record.compressed_size)) return std::unexpected(unexpected_end());
  return ZipEntry(record, local->bytes(static_cast<std::size_t>(record.compressed_size)));
}

std::expected<std::vector<std::uint8_t>, std::string> ZipEntry::read_all() const {
  if (record_->uncompressed_size > kLargestEntry)
    return std::unexpected(unsupported_archive("entry is larger than 512 MiB"));
  // One byte past the recorded size is room enough to tell that an entry is larger.
  const std::uint64_t limit = record_->uncompressed_size + 1;
  auto data = decompress(*record_, data_, limit);
  if (!data) return std::unexpected(data.error());
  if (crc32_of(*data) != record_->crc32) return std::unexpected(std::string(kInvalidChecksum));
  if (data->size() != record_->uncompressed_size)
    return std::unexpected(invalid_archive("entry size does not match its recorded size"));
  return data;
}

}  // namespace sablo::zip
