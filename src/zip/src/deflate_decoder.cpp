// Deflate through zlib's raw inflater.

#include "stream_decoder.hpp"
#include "zip_errors.hpp"

#include <zlib.h>

#include <algorithm>

namespace sablo::zip {

namespace {

// Wraps one zlib z_stream; copying is deleted, so only one object ever ends it.
class DeflateDecoder final : public StreamDecoder {
 public:
  DeflateDecoder() = default;
  DeflateDecoder(const DeflateDecoder&) = delete;
  DeflateDecoder& operator=(const DeflateDecoder&) = delete;
  ~DeflateDecoder() override {
    if (ready_) inflateEnd(&stream_);
  }

  // Negative window bits select raw Deflate, with no zlib header or checksum around it, and a 32
  // KiB window.
  [[nodiscard]] bool init() { return ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }

  std::expected<Progress, std::string> step(std::span<const std::uint8_t> input,
                                            std::span<std::uint8_t> output) override {
    stream_.next_in = const_cast<Bytef*>(input.data());  // zlib never writes through it
    // Both sizes are clamped to kMaxStep since zlib counts in uInt; the rest is offered at a later
    // step.
    stream_.avail_in = static_cast<uInt>(std::min(input.size(), kMaxStep));
    stream_.next_out = output.data();
    stream_.avail_out = static_cast<uInt>(std::min(output.size(), kMaxStep));
    const uInt offered_in = stream_.avail_in;
    const uInt offered_out = stream_.avail_out;
    const int status = inflate(&stream_, Z_NO_FLUSH);
    // Z_BUF_ERROR only means no progress was possible with these buffers, so it returns as a step
    // that moved nothing instead of an error.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
      return std::unexpected(invalid_archive("corrupt Deflate data"));
    return Progress{offered_in - stream_.avail_in, offered_out - stream_.avail_out, status == Z_STREAM_END};
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace

DecoderResult make_deflate_decoder() {
  auto decoder = std::make_unique<DeflateDecoder>();
  if (!decoder->init()) return std::unexpected(invalid_archive("cannot start the Deflate decoder"));
  return decoder;
}

}  // namespace sablo::zip
