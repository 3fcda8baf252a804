// Opening an archive: the end of central directory record (and its ZIP64 form), then every record of
// the central directory in order.

#include "byte_reader.hpp"
#include "zip/zip_archive.hpp"
#include "zip_errors.hpp"

#include <algorithm>

namespace sablo::zip {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
// These are the fixed sizes of each record before its variable-length parts. The end record is 22
// bytes plus a comment of at most kMaxCommentSize bytes, and that bound limits the backward
// search.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kMaxCommentSize = 0xffff;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
// A 32-bit field holding this value means the real value is stored in the ZIP64 extra field.
constexpr std::uint32_t kMarker32 = 0xffffffff;

// Where the central directory lies and how many records it holds, taken from either the classic
// end record or the ZIP64 one.
struct Directory {
  std::uint64_t entries = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  std::uint64_t end = 0;  // where the record that describes the directory starts
};

// Searches backwards, from the last position where a 22-byte record fits to kMaxCommentSize bytes
// before it, and returns the first signature match whose comment fits. For example, a 100-byte
// buffer gives last = 78 and first = 0, so pos runs 78, 77, down to 0.
std::expected<std::size_t, std::string> find_end_record(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kEndSize) return std::unexpected(invalid_archive("could not find central directory end"));
  const std::size_t last = bytes.size() - kEndSize;
  const std::size_t first = last > kMaxCommentSize ? last - kMaxCommentSize : 0;
  for (std::size_t pos = last + 1; pos-- > first;) {
    ByteReader reader(bytes.subspan(pos, kEndSize));
    if (reader.u32() != kEndSignature) continue;
    // Skips to the comment length, which sits at offset 20 of the record.
    reader.skip(16);
    // A signature found inside comment bytes is rejected unless the record plus its stated comment
    // ends within the buffer.
    if (pos + kEndSize + reader.u16() <= bytes.size()) return pos;
  }
  return std::unexpected(invalid_archive("could not find central directory end"));
}

// The 20-byte locator sits just before the classic end record and gives the offset of the 56-byte
// ZIP64 end record.
std::expected<Directory, std::string> read_zip64_end(std::span<const std::uint8_t> bytes, std::size_t locator_pos) {
  ByteReader locator(bytes.subspan(locator_pos, kZip64LocatorSize));
  locator.skip(4);
  const std::uint32_t directory_disk = locator.u32();
  const std::uint64_t record_offset = locator.u64();
  const std::uint32_t disks = locator.u32();
  if (directory_disk != 0 || disks > 1)
    return std::unexpected(unsupported_archive("multi-disk archives are not supported"));
  auto record = ByteReader::at(bytes, record_offset);
  if (!record || !record->has(kZip64EndSize)) return std::unexpected(unexpected_end());
  // The ZIP64 end record must end at or before its locator.
  if (record_offset + kZip64EndSize > locator_pos)
    return std::unexpected(invalid_archive("ZIP64 end record overlaps its locator"));
  if (record->u32() != kZip64EndSignature) return std::unexpected(invalid_archive("invalid ZIP64 end record"));
  // Skips the record-size field and the two version fields to reach the disk numbers.
  record->skip(12);
  const std::uint32_t disk = record->u32();
  const std::uint32_t start_disk = record->u32();
  const std::uint64_t disk_entries = record->u64();
  Directory directory;
  directory.entries = record->u64();
  directory.size = record->u64();
  directory.offset = record->u64();
  // end is the ZIP64 record's own offset, so open requires the directory to end before that
  // record.
  directory.end = record_offset;
  // Only single-disk archives pass: both disk numbers must be 0, and the per-disk count must equal
  // the total.
  if (disk != 0 || start_disk != 0 || disk_entries != directory.entries)
    return std::unexpected(unsupported_archive("multi-disk archives are not supported"));
  return directory;
}

std::expected<Directory, std::string> read_directory_location(std::span<const std::uint8_t> bytes) {
  auto end_pos = find_end_record(bytes);
  if (!end_pos) return std::unexpected(end_pos.error());
  // A locator needs 20 bytes before the end record, so an end record found at a lower position
  // cannot have one.
  if (*end_pos >= kZip64LocatorSize) {
    const std::size_t locator_pos = *end_pos - kZip64LocatorSize;
    // When the locator is present, the ZIP64 record supplies every value and the classic fields
    // are not read at all.
    if (ByteReader(bytes.subspan(locator_pos, 4)).u32() == kZip64LocatorSignature)
      return read_zip64_end(bytes, locator_pos);
  }
  ByteReader end(bytes.subspan(*end_pos, kEndSize));
  end.skip(4);
  const std::uint16_t disk = end.u16();
  const std::uint16_t start_disk = end.u16();
  const std::uint16_t disk_entries = end.u16();
  Directory directory;
  directory.entries = end.u16();
  directory.size = end.u32();
  directory.offset = end.u32();
  directory.end = *end_pos;
  if (disk != 0 || start_disk != 0 || disk_entries != directory.entries)
    return std::unexpected(unsupported_archive("multi-disk archives are not supported"));
  return directory;
}

// The ZIP64 extra field holds, in this order, those of the three values that are marked in the record.
void apply_zip64_extra(std::span<const std::uint8_t> extra, EntryRecord& record) {
  // Walks the extra field as id/length blocks. A length that runs past the end is cut short by
  // bytes(), and only the first 0x0001 block is applied.
  ByteReader fields(extra);
  while (fields.has(4)) {
    const std::uint16_t id = fields.u16();
    const std::uint16_t length = fields.u16();
    ByteReader field(fields.bytes(length));
    if (id != kZip64ExtraId) continue;
    // Only fields that hold kMarker32 take a value, in this fixed order. For example, with only
    // the offset marked, the first 8 bytes of the block become the offset.
    for (std::uint64_t* value : {&record.uncompressed_size, &record.compressed_size, &record.local_header_offset})
      if (*value == kMarker32 && field.has(8)) *value = field.u64();
    return;
  }
}

// Reads one 46-byte central header plus its name, extra field and comment, and leaves the reader
// at the next header.
std::expected<EntryRecord, std::string> read_record(ByteReader& directory) {
  if (!directory.has(kCentralSize)) return std::unexpected(unexpected_end());
  if (directory.u32() != kCentralSignature) return std::unexpected(invalid_archive("invalid central directory header"));
  // Skips the two version fields.
  directory.skip(4);
  EntryRecord record;
  record.flags = directory.u16();
  record.method = directory.u16();
  // Skips the modification time and date.
  directory.skip(4);
  record.crc32 = directory.u32();
  record.compressed_size = directory.u32();
  record.uncompressed_size = directory.u32();
  const std::uint16_t name_length = directory.u16();
  const std::uint16_t extra_length = directory.u16();
  const std::uint16_t comment_length = directory.u16();
  // Skips the start disk number and the internal and external attributes.
  directory.skip(8);
  record.local_header_offset = directory.u32();
  // Checked before reading, so a truncated name, extra field or comment is reported as an early
  // end rather than read short.
  if (!directory.has(std::size_t{name_length} + extra_length + comment_length))
    return std::unexpected(unexpected_end());
  auto name = directory.bytes(name_length);
  // The name bytes are copied exactly as stored, with no encoding conversion.
  record.name.assign(name.begin(), name.end());
  apply_zip64_extra(directory.bytes(extra_length), record);
  directory.skip(comment_length);
  return record;
}

}  // namespace

std::expected<ZipArchive, std::string> ZipArchive::open(std::span<const std::uint8_t> bytes) {
  auto location = read_directory_location(bytes);
  if (!location) return std::unexpected(location.error());
  // Written with a subtraction so that offset + size cannot overflow. The directory must lie
  // wholly before the record that describes it.
  if (location->offset > location->end || location->size > location->end - location->offset)
    return std::unexpected(invalid_archive("central directory lies outside the archive"));
  ByteReader directory(bytes.subspan(location->offset, location->size));

  std::vector<EntryRecord> records;
  // The count comes from the archive: reserve no more than its directory can hold.
  records.reserve(std::min<std::uint64_t>(location->entries, location->size / kCentralSize));
  // A stated count larger than the directory can hold stops at read_record with an early-end
  // error, since each record needs 46 bytes.
  for (std::uint64_t i = 0; i < location->entries; ++i) {
    auto record = read_record(directory);
    if (!record) return std::unexpected(record.error());
    records.push_back(std::move(*record));
  }
  return ZipArchive(bytes, std::move(records));
}

}  // namespace sablo::zip
