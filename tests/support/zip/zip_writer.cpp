/*
 * Serialises a ZIP archive in memory. Each entry is encoded (compressed with zlib, liblzma or
 * zstd, or taken raw) and its local header and data are appended, while a Written record keeps its
 * method, CRC, sizes and offset so that the central directory can repeat them. In ZIP64 mode the
 * 32-bit size and offset fields hold 0xffffffff, the real values go into a ZIP64 extra field in
 * both headers, and a ZIP64 end record and locator come before the classic end record. Every
 * integer is written little-endian by the put helpers.
 */
#include "zip_writer.hpp"

#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>

namespace sablo::test {

namespace {

// This all-ones value tells a reader to take the real size or offset from the ZIP64 extra field.
constexpr std::uint32_t kMarker32 = 0xffffffff;

// The helpers take 64-bit values and keep only their low bytes, so callers can pass sizes without
// casts; for example, put16 of 0x10005 writes 05 00.
void put16(Bytes& out, std::uint64_t value) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void put32(Bytes& out, std::uint64_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void put64(Bytes& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
// Appends any byte range; it serves for names held as std::string and for Bytes alike.
void put(Bytes& out, const auto& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

Bytes deflate_raw(const Bytes& data) {
  z_stream stream{};
  // Negative window bits give raw Deflate, with no zlib header or Adler-32 trailer, which is what
  // ZIP method 8 holds. The level is 9 and memLevel is 8.
  if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // deflateBound sizes the buffer so that a single Z_FINISH call can finish the stream.
  Bytes out(deflateBound(&stream, data.size()));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  // The status is checked after deflateEnd, so the stream is freed on failure too.
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

Bytes xz(const Bytes& data) {
  // The bound guarantees that the one-shot encode fits. Preset 6 with a CRC64 check writes a whole
  // .xz stream, which is what method 95 carries.
  Bytes out(lzma_stream_buffer_bound(data.size()));
  std::size_t written = 0;
  if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, data.data(), data.size(), out.data(), &written,
                              out.size()) != LZMA_OK)
    throw std::runtime_error("lzma_easy_buffer_encode");
  out.resize(written);
  return out;
}

Bytes zstd(const Bytes& data) {
  Bytes out(ZSTD_compressBound(data.size()));
  const std::size_t written = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
  if (ZSTD_isError(written)) throw std::runtime_error("ZSTD_compress");
  out.resize(written);
  return out;
}

std::pair<std::uint16_t, Bytes> encode(const WriterEntry& entry) {
  // A raw method takes precedence over codec. Without raw_data, entry.data itself is written
  // unchanged under that method, for example plain text under method 20.
  if (entry.raw_method) return {*entry.raw_method, entry.raw_data.value_or(entry.data)};
  switch (entry.codec) {
    case Codec::Stored: return {0, entry.data};
    case Codec::Deflate: return {8, deflate_raw(entry.data)};
    case Codec::Xz: return {95, xz(entry.data)};
    case Codec::Zstd: return {93, zstd(entry.data)};
  }
  // Reached only for a Codec value outside the four enumerators.
  throw std::logic_error("codec");
}

struct Written {
  std::uint16_t method;
  std::uint32_t crc;
  std::uint64_t compressed;
  std::uint64_t uncompressed;
  std::uint64_t offset;
};

Bytes zip64_extra(const Written& w) {
  Bytes extra;
  // Header ID 1 with 24 data bytes: the uncompressed size, the compressed size and the local
  // header offset, 8 bytes each, in that order.
  put16(extra, 0x0001);
  put16(extra, 24);
  put64(extra, w.uncompressed);
  put64(extra, w.compressed);
  put64(extra, w.offset);
  return extra;
}

}  // namespace

Bytes to_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes write_zip(const std::vector<WriterEntry>& entries, Zip64 zip64) {
  const bool wide = zip64 == Zip64::Yes;
  Bytes out;
  std::vector<Written> written;
  for (const WriterEntry& entry : entries) {
    auto [method, compressed] = encode(entry);
    // The CRC and the uncompressed size come from entry.data, not from raw_data, so for a raw
    // entry data must be what the raw stream decodes to; the overrides replace them to make a
    // record lie. The offset is taken before this header is appended.
    const Written w{method,
                    entry.crc32.value_or(
                        static_cast<std::uint32_t>(crc32(0, entry.data.data(), static_cast<uInt>(entry.data.size())))),
                    compressed.size(), entry.uncompressed_size.value_or(entry.data.size()), out.size()};
    written.push_back(w);
    const Bytes extra = wide ? zip64_extra(w) : Bytes{};
    put32(out, 0x04034b50);
    // Version needed to extract: 45 for ZIP64, 20 otherwise.
    put16(out, wide ? 45 : 20);
    put16(out, entry.flags);
    put16(out, w.method);
    put32(out, 0);  // time and date
    put32(out, w.crc);
    put32(out, wide ? kMarker32 : w.compressed);
    put32(out, wide ? kMarker32 : w.uncompressed);
    put16(out, entry.name.size());
    put16(out, extra.size());
    put(out, entry.name);
    put(out, extra);
    put(out, compressed);
  }
  // The central directory starts right after the last entry's data.
  const std::uint64_t directory_offset = out.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Written& w = written[i];
    Bytes extra = wide ? zip64_extra(w) : Bytes{};
    // central_extra goes after the ZIP64 field, so the ZIP64 field stays first; its bytes are not
    // checked, which lets tests add malformed fields.
    put(extra, entries[i].central_extra);
    put32(out, 0x02014b50);
    put16(out, 0x031e);  // made on Unix
    put16(out, wide ? 45 : 20);
    put16(out, entries[i].flags);
    put16(out, w.method);
    put32(out, 0);
    put32(out, w.crc);
    put32(out, wide ? kMarker32 : w.compressed);
    put32(out, wide ? kMarker32 : w.uncompressed);
    put16(out, entries[i].name.size());
    put16(out, extra.size());
    put16(out, 0);  // comment
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    // External attributes: the Unix mode 0100644 (regular file, rw-r--r--) in the high 16 bits,
    // which goes with the Unix host byte in 0x031e.
    put32(out, 0100644u << 16);
    put32(out, wide ? kMarker32 : w.offset);
    put(out, entries[i].name);
    put(out, extra);
  }
  const std::uint64_t directory_size = out.size() - directory_offset;
  if (wide) {
    // The ZIP64 end record is 56 bytes. Its size field, 44, counts the bytes after the signature
    // and the size field themselves (56 - 12).
    const std::uint64_t record_offset = out.size();
    put32(out, 0x06064b50);
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, entries.size());
    put64(out, entries.size());
    put64(out, directory_size);
    put64(out, directory_offset);
    // The locator gives the disk that holds the ZIP64 end record (0), that record's offset, and
    // the total number of disks (1).
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, record_offset);
    put32(out, 1);
  }
  // The classic 22-byte end record, with an empty comment, always comes last; in ZIP64 mode its
  // counts and offsets hold markers that send the reader to the ZIP64 record.
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, wide ? 0xffff : entries.size());
  put16(out, wide ? 0xffff : entries.size());
  put32(out, wide ? kMarker32 : directory_size);
  put32(out, wide ? kMarker32 : directory_offset);
  put16(out, 0);
  return out;
}

}  // namespace sablo::test
