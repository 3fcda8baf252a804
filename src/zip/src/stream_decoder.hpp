#pragma once
// One codec library's streaming decoder behind a common step, so that one loop drives them all.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sablo::zip {

struct Progress {
  std::size_t consumed = 0;
  std::size_t produced = 0;
  bool finished = false;  // the stream's end was decoded
};

class StreamDecoder {
 public:
  virtual ~StreamDecoder() = default;
  // Decodes what it can of input into output; an error text when the data is corrupt.
  [[nodiscard]] virtual std::expected<Progress, std::string> step(std::span<const std::uint8_t> input,
                                                                  std::span<std::uint8_t> output) = 0;
};

using DecoderResult = std::expected<std::unique_ptr<StreamDecoder>, std::string>;

[[nodiscard]] DecoderResult make_deflate_decoder();
[[nodiscard]] DecoderResult make_bzip2_decoder();
// ZIP's LZMA entries start with a small header of their own; end_marker says the stream ends with one.
[[nodiscard]] DecoderResult make_lzma_decoder(std::span<const std::uint8_t>& data, bool end_marker, std::uint64_t size);
[[nodiscard]] DecoderResult make_xz_decoder();
[[nodiscard]] DecoderResult make_zstd_decoder();

// Runs a decoder over the whole of data; the result holds at most limit bytes.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> run_decoder(StreamDecoder& decoder,
                                                                                std::span<const std::uint8_t> data,
                                                                                std::uint64_t limit);

// Codec libraries take 32-bit lengths: offer them at most this much per step.
inline constexpr std::size_t kMaxStep = 1u << 30;

}  // namespace sablo::zip
