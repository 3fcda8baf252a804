// Zstandard through libzstd; its default window limit bounds the memory a frame may ask for.

#include "stream_decoder.hpp"
#include "zip_errors.hpp"

#include <zstd.h>

namespace sablo::zip {

namespace {

class ZstdDecoder final : public StreamDecoder {
 public:
  ZstdDecoder() = default;
  ZstdDecoder(const ZstdDecoder&) = delete;
  ZstdDecoder& operator=(const ZstdDecoder&) = delete;
  ~ZstdDecoder() override { ZSTD_freeDCtx(context_); }

  [[nodiscard]] bool init() { return (context_ = ZSTD_createDCtx()) != nullptr; }

  std::expected<Progress, std::string> step(std::span<const std::uint8_t> input,
                                            std::span<std::uint8_t> output) override {
    ZSTD_inBuffer in{input.data(), input.size(), 0};
    ZSTD_outBuffer out{output.data(), output.size(), 0};
    const std::size_t hint = ZSTD_decompressStream(context_, &out, &in);
    if (ZSTD_isError(hint)) return std::unexpected(invalid_archive("corrupt Zstandard data"));
    // A frame ended and nothing follows it; more input is a further frame of the same entry.
    return Progress{in.pos, out.pos, hint == 0 && in.pos == in.size};
  }

 private:
  ZSTD_DCtx* context_ = nullptr;
};

}  // namespace

DecoderResult make_zstd_decoder() {
  auto decoder = std::make_unique<ZstdDecoder>();
  if (!decoder->init()) return std::unexpected(invalid_archive("cannot start the Zstandard decoder"));
  return decoder;
}

}  // namespace sablo::zip
