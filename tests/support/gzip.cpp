#include "gzip.hpp"

#include <zlib.h>

namespace sablo::test {

std::string gzip(std::string_view text) {
  std::string out(compressBound(static_cast<uLong>(text.size())) + 32, '\0');
  z_stream z{};
  deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);  // 15 + 16: a gzip wrapper
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string gzip_bomb(std::uint64_t decoded_mib, char fill) {
  // A block deflated and then fully flushed comes out the same each time (the flush forgets the history),
  // so the stream is one block's bytes repeated, and the trailer's CRC-32 is combined, not computed.
  const std::string block(1 << 20, fill);
  std::string piece(compressBound(static_cast<uLong>(block.size())) + 64, '\0');
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);  // -15: raw deflate
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
  z.avail_in = static_cast<uInt>(block.size());
  z.next_out = reinterpret_cast<Bytef*>(piece.data());
  z.avail_out = static_cast<uInt>(piece.size());
  deflate(&z, Z_FULL_FLUSH);
  piece.resize(z.total_out);
  deflateEnd(&z);

  const uLong block_crc = crc32(0, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size()));
  uLong crc = 0;
  std::string out("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);  // gzip header: deflate, no name, Unix
  out.reserve(out.size() + piece.size() * decoded_mib + 10);
  for (std::uint64_t i = 0; i < decoded_mib; ++i) {
    out += piece;
    crc = crc32_combine(crc, block_crc, static_cast<z_off_t>(block.size()));
  }
  out += std::string("\x03\x00", 2);  // the last block: empty, fixed codes
  const std::uint64_t size = decoded_mib << 20;
  for (std::uint64_t word : {std::uint64_t{crc}, size}) {
    for (int byte = 0; byte < 4; ++byte) out += static_cast<char>((word >> (8 * byte)) & 0xff);
  }
  return out;
}

}  // namespace sablo::test
