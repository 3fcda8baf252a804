// LZMA and XZ through liblzma. ZIP's LZMA entries carry a four-byte header and the five property
// bytes; the classic .lzma header made from them lets liblzma's LZMA_Alone decoder read the stream.

#include "byte_reader.hpp"
#include "stream_decoder.hpp"
#include "zip_errors.hpp"

#include <lzma.h>

#include <algorithm>
#include <array>

namespace sablo::zip {

namespace {

// Dictionaries beyond this are refused, whatever the stream asks for.
constexpr std::uint64_t kMemoryLimit = 256u << 20;
constexpr std::size_t kPropertiesSize = 5;
constexpr std::size_t kZipHeaderSize = 4;

class LzmaDecoder final : public StreamDecoder {
 public:
  explicit LzmaDecoder(std::string_view kind) : kind_(kind) {}
  LzmaDecoder(const LzmaDecoder&) = delete;
  LzmaDecoder& operator=(const LzmaDecoder&) = delete;
  ~LzmaDecoder() override { lzma_end(&stream_); }

  [[nodiscard]] lzma_stream& stream() { return stream_; }

  std::expected<Progress, std::string> step(std::span<const std::uint8_t> input,
                                            std::span<std::uint8_t> output) override {
    stream_.next_in = input.data();
    stream_.avail_in = input.size();
    stream_.next_out = output.data();
    stream_.avail_out = output.size();
    const lzma_ret status = lzma_code(&stream_, LZMA_RUN);
    const Progress progress{input.size() - stream_.avail_in, output.size() - stream_.avail_out,
                            status == LZMA_STREAM_END};
    if (status == LZMA_OK || status == LZMA_STREAM_END || status == LZMA_BUF_ERROR) return progress;
    if (status == LZMA_MEMLIMIT_ERROR || status == LZMA_MEM_ERROR)
      return std::unexpected(unsupported_archive(kind_ + " dictionary is too large"));
    return std::unexpected(invalid_archive("corrupt " + kind_ + " data"));
  }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
  std::string kind_;
};

}  // namespace

DecoderResult make_lzma_decoder(std::span<const std::uint8_t>& data, bool end_marker, std::uint64_t size) {
  ByteReader header(data);
  if (!header.has(kZipHeaderSize + kPropertiesSize)) return std::unexpected(unexpected_end());
  header.skip(2);  // the version of the LZMA SDK that wrote it
  if (header.u16() != kPropertiesSize) return std::unexpected(invalid_archive("invalid LZMA properties"));

  std::array<std::uint8_t, kPropertiesSize + 8> alone_header{};
  std::ranges::copy(header.bytes(kPropertiesSize), alone_header.begin());
  // An unknown size makes the decoder read up to the end marker.
  const std::uint64_t stated = end_marker ? UINT64_MAX : size;
  for (std::size_t i = 0; i < 8; ++i) alone_header[kPropertiesSize + i] = static_cast<std::uint8_t>(stated >> (8 * i));
  data = data.subspan(kZipHeaderSize + kPropertiesSize);

  auto decoder = std::make_unique<LzmaDecoder>("LZMA");
  lzma_stream& stream = decoder->stream();
  if (lzma_alone_decoder(&stream, kMemoryLimit) != LZMA_OK)
    return std::unexpected(invalid_archive("cannot start the LZMA decoder"));
  stream.next_in = alone_header.data();
  stream.avail_in = alone_header.size();
  // liblzma reads nothing without room to write; with no stream data yet it writes nothing there.
  std::uint8_t unused = 0;
  stream.next_out = &unused;
  stream.avail_out = 1;
  const lzma_ret status = lzma_code(&stream, LZMA_RUN);
  if (status == LZMA_MEMLIMIT_ERROR) return std::unexpected(unsupported_archive("LZMA dictionary is too large"));
  if (status != LZMA_OK || stream.avail_in != 0) return std::unexpected(invalid_archive("invalid LZMA properties"));
  return decoder;
}

DecoderResult make_xz_decoder() {
  auto decoder = std::make_unique<LzmaDecoder>("XZ");
  if (lzma_stream_decoder(&decoder->stream(), kMemoryLimit, 0) != LZMA_OK)
    return std::unexpected(invalid_archive("cannot start the XZ decoder"));
  return decoder;
}

}  // namespace sablo::zip
