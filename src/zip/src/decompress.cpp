/*
 * Turns an entry's compressed bytes into its contents, capped at a byte limit. Stored data is
 * copied directly and Deflate64 goes to its own inflater. Every other method gets a StreamDecoder
 * from make_decoder, which run_decoder steps into an OutputBuffer until the decoder reports the
 * end. is_supported_method accepts exactly the methods that decompress handles.
 */
#include "decompress.hpp"

#include "deflate64_inflater.hpp"
#include "output_buffer.hpp"
#include "stream_decoder.hpp"
#include "zip_errors.hpp"

#include <algorithm>

namespace sablo::zip {

namespace {

enum Method : std::uint16_t {
  Stored = 0,
  Deflate = 8,
  Deflate64 = 9,
  Bzip2 = 12,
  Lzma = 14,
  Zstandard = 93,
  Xz = 95,
};

// General-purpose flag bit 1 of an LZMA entry: the stream ends with an end marker.
constexpr std::uint16_t kLzmaEndMarkerFlag = 1u << 1;

// Shared by stored copies and by the decoder loop when output would go past the limit.
std::string too_large() { return invalid_archive("entry is larger than its recorded size"); }

std::expected<std::vector<std::uint8_t>, std::string> copy_stored(std::span<const std::uint8_t> data,
                                                                  std::uint64_t limit) {
  if (data.size() > limit) return std::unexpected(too_large());
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

// Stored and Deflate64 never reach this switch, because decompress handles them first; here they
// would fall to the default refusal.
DecoderResult make_decoder(const EntryRecord& record, std::span<const std::uint8_t>& data) {
  switch (record.method) {
    case Deflate: return make_deflate_decoder();
    case Bzip2: return make_bzip2_decoder();
    case Lzma: return make_lzma_decoder(data, (record.flags & kLzmaEndMarkerFlag) != 0, record.uncompressed_size);
    case Xz: return make_xz_decoder();
    case Zstandard: return make_zstd_decoder();
    default: return std::unexpected(unsupported_archive("Compression method not supported"));
  }
}

}  // namespace

bool is_supported_method(std::uint16_t method) {
  switch (method) {
    case Stored:
    case Deflate:
    case Deflate64:
    case Bzip2:
    case Lzma:
    case Zstandard:
    case Xz: return true;
    default: return false;
  }
}

// Each step is given the unconsumed tail of data and the buffer's free space, and whatever it
// produced is committed.
std::expected<std::vector<std::uint8_t>, std::string> run_decoder(StreamDecoder& decoder,
                                                                  std::span<const std::uint8_t> data,
                                                                  std::uint64_t limit) {
  OutputBuffer out(limit);
  std::size_t consumed = 0;
  for (;;) {
    auto space = out.space();
    // No free space left while the decoder is unfinished means the output has reached the limit,
    // so the entry counts as too large.
    if (space.empty()) return std::unexpected(too_large());
    auto progress = decoder.step(data.subspan(consumed), space);
    if (!progress) return std::unexpected(progress.error());
    consumed += progress->consumed;
    out.commit(progress->produced);
    // Finishing returns at once, and any bytes left in data after the stream's end are ignored.
    if (progress->finished) return std::move(out).take();
    // With room to write, a decoder that moves nothing has run out of input.
    if (progress->consumed == 0 && progress->produced == 0) return std::unexpected(unexpected_end());
  }
}

std::expected<std::vector<std::uint8_t>, std::string> decompress(const EntryRecord& record,
                                                                 std::span<const std::uint8_t> data,
                                                                 std::uint64_t limit) {
  if (record.method == Stored) return copy_stored(data, limit);
  if (record.method == Deflate64) return inflate64(data, limit);
  auto decoder = make_decoder(record, data);
  if (!decoder) return std::unexpected(decoder.error());
  return run_decoder(**decoder, data, limit);
}

}  // namespace sablo::zip
