#pragma once
// A ZIP archive read from a buffer in memory: the central directory gives the entries in its order with
// the names as recorded; an entry is opened by reading its local header and read whole, decompressed,
// with its CRC-32 verified at the end, and never past 512 MiB. Stored, Deflate, Deflate64, bzip2, LZMA,
// XZ and Zstandard entries are read; encrypted entries are refused. Names are bytes to compare, never
// paths to open.
//
// Error texts begin with "invalid Zip archive: " (damaged records), "unsupported Zip archive: "
// (encryption, other methods, entries past 512 MiB) or "i/o error: " (the data ends early); a CRC-32
// mismatch is "Invalid checksum".

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace sablo::zip {

// One record of the central directory.
struct EntryRecord {
  std::string name;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;
};

// An opened entry: its local header was read and its data located; nothing is decompressed yet.
class ZipEntry {
 public:
  [[nodiscard]] const std::string& name() const { return record_->name; }
  [[nodiscard]] std::uint64_t size() const { return record_->uncompressed_size; }

  // Decompresses the whole entry and compares the CRC-32 of the result with the recorded one; refuses
  // an entry recorded larger than 512 MiB before decoding anything.
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read_all() const;

 private:
  friend class ZipArchive;
  ZipEntry(const EntryRecord& record, std::span<const std::uint8_t> data) : record_(&record), data_(data) {}

  const EntryRecord* record_;
  std::span<const std::uint8_t> data_;
};

// The buffer must outlive the archive and its entries; an entry must not outlive its archive.
class ZipArchive {
 public:
  [[nodiscard]] static std::expected<ZipArchive, std::string> open(std::span<const std::uint8_t> bytes);

  [[nodiscard]] std::size_t size() const { return records_.size(); }
  [[nodiscard]] const EntryRecord& record(std::size_t index) const { return records_.at(index); }

  // Reads the entry's local header and prepares its decompression; refuses encrypted entries and
  // unknown methods.
  [[nodiscard]] std::expected<ZipEntry, std::string> open_entry(std::size_t index) const;

 private:
  ZipArchive(std::span<const std::uint8_t> bytes, std::vector<EntryRecord> records)
      : bytes_(bytes), records_(std::move(records)) {}

  std::span<const std::uint8_t> bytes_;
  std::vector<EntryRecord> records_;
};

}  // namespace sablo::zip
