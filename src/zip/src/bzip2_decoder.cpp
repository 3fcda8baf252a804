// bzip2 through libbz2.

#include "stream_decoder.hpp"
#include "zip_errors.hpp"

#include <bzlib.h>

#include <algorithm>

namespace sablo::zip {

namespace {

// Wraps one libbz2 decompression stream for the step loop in run_decoder. Copying is deleted
// because bz_stream carries libbz2's internal state, which must be ended exactly once.
class Bzip2Decoder final : public StreamDecoder {
 public:
  Bzip2Decoder() = default;
  Bzip2Decoder(const Bzip2Decoder&) = delete;
  Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;
  // BZ2_bzDecompressEnd runs only when init succeeded, so a decoder whose init failed has nothing
  // to release.
  ~Bzip2Decoder() override {
    if (ready_) BZ2_bzDecompressEnd(&stream_);
  }

  // The arguments 0, 0 select no diagnostic output and the normal algorithm rather than the
  // small-memory one.
  [[nodiscard]] bool init() { return ready_ = BZ2_bzDecompressInit(&stream_, 0, 0) == BZ_OK; }

  std::expected<Progress, std::string> step(std::span<const std::uint8_t> input,
                                            std::span<std::uint8_t> output) override {
    // libbz2 takes char pointers and never writes through next_in.
    stream_.next_in = const_cast<char*>(reinterpret_cast<const char*>(input.data()));
    // avail_in and avail_out are unsigned, so each step offers at most kMaxStep bytes. The
    // caller's loop handles the rest.
    stream_.avail_in = static_cast<unsigned>(std::min(input.size(), kMaxStep));
    stream_.next_out = reinterpret_cast<char*>(output.data());
    stream_.avail_out = static_cast<unsigned>(std::min(output.size(), kMaxStep));
    // Progress is how far avail_in and avail_out fell during the call. For example, offering 4096
    // output bytes and leaving 96 reports 4000 produced.
    const unsigned offered_in = stream_.avail_in;
    const unsigned offered_out = stream_.avail_out;
    const int status = BZ2_bzDecompress(&stream_);
    // Any status other than BZ_OK and BZ_STREAM_END is reported as corrupt bzip2 data.
    if (status != BZ_OK && status != BZ_STREAM_END) return std::unexpected(invalid_archive("corrupt bzip2 data"));
    return Progress{offered_in - stream_.avail_in, offered_out - stream_.avail_out, status == BZ_STREAM_END};
  }

 private:
  bz_stream stream_{};
  bool ready_ = false;
};

}  // namespace

DecoderResult make_bzip2_decoder() {
  auto decoder = std::make_unique<Bzip2Decoder>();
  if (!decoder->init()) return std::unexpected(invalid_archive("cannot start the bzip2 decoder"));
  return decoder;
}

}  // namespace sablo::zip
