/*
 * Finds embedded files by exact path with a linear search and returns the hit Brotli-decompressed.
 * Nothing is cached, so every lookup decodes the file again.
 */
#include "appshell/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace appshell {

namespace {

using BrotliDecoder = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>;

// The table stores no plain size, so the output grows as the stream decodes.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> compressed) {
  BrotliDecoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  // The first buffer guesses four times the compressed size, with at least 4096 bytes; 10000
  // compressed bytes give a 40000-byte start.
  std::vector<std::uint8_t> plain(std::max<std::size_t>(compressed.size() * 4, 4096));
  const std::uint8_t* next_in = compressed.data();
  std::size_t available_in = compressed.size();
  std::size_t written = 0;
  for (;;) {
    std::uint8_t* next_out = plain.data() + written;
    std::size_t available_out = plain.size() - written;
    const auto result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // The bytes written so far are derived from the space left, so the next pass resumes right
    // after them.
    written = plain.size() - available_out;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) break;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      // Doubling keeps the bytes already written; the next pass points next_out past them.
      plain.resize(plain.size() * 2);
      continue;
    }
    return std::nullopt;  // corrupt, or cut short
  }
  // Trims the unused tail of the last buffer.
  plain.resize(written);
  return plain;
}

}  // namespace

AssetTable::AssetTable(std::span<const EmbeddedFile> files) : files_(files) {}

std::optional<std::vector<std::uint8_t>> AssetTable::lookup(std::string_view path) const {
  // Takes the first entry whose path matches exactly; an unknown path gives nullopt without
  // decoding anything.
  const auto file = std::ranges::find(files_, path, &EmbeddedFile::path);
  if (file == files_.end()) return std::nullopt;
  return decompress(file->brotli);
}

}  // namespace appshell
