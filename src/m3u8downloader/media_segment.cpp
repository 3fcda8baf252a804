/*
 * Judges from a few header bytes at fixed offsets whether downloaded bytes look like media,
 * without parsing the whole stream. is_media_segment first tries fragmented MP4 on the raw bytes.
 * It then strips any leading ID3 tags and tries MPEG-TS and ADTS on what remains.
 */
#include "media_segment.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace sablo::m3u8 {

namespace {

constexpr std::size_t kPacketSize = 188;
constexpr unsigned char kSyncByte = 0x47;

unsigned byte_at(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

bool is_transport_stream(std::string_view bytes) {
  if (bytes.size() < kPacketSize) return false;
  // Looks at the first byte of every 188-byte stride, a trailing partial packet included: 400
  // bytes check offsets 0, 188 and 376.
  for (std::size_t at = 0; at < bytes.size(); at += kPacketSize) {
    if (byte_at(bytes, at) != kSyncByte) return false;
  }
  return true;
}

bool is_adts_header(std::string_view bytes, std::size_t at) {
  // The high four bits of the second byte complete the twelve set sync bits and the two layer bits
  // must be zero. The version and protection bits may be either.
  return bytes.size() >= at + 7 && byte_at(bytes, at) == 0xFF && (byte_at(bytes, at + 1) & 0xF6) == 0xF0;
}

// A first frame that fits, followed by the end or by the next frame's header.
bool is_adts(std::string_view bytes) {
  if (!is_adts_header(bytes, 0)) return false;
  // The 13-bit frame length is spread over bytes 3 to 5: the low two bits of byte 3, all of byte 4
  // and the high three bits of byte 5. The bytes 0x01, 0x00, 0x20 give 2048 + 0 + 1 = 2049.
  const std::size_t length = (byte_at(bytes, 3) & 0x03) << 11 | byte_at(bytes, 4) << 3 | byte_at(bytes, 5) >> 5;
  // The length counts the 7-byte header, so anything shorter is no frame.
  if (length < 7 || length > bytes.size()) return false;
  return length == bytes.size() || is_adts_header(bytes, length);
}

bool is_fragmented_mp4(std::string_view bytes) {
  if (bytes.size() < 8) return false;
  // The box size is big-endian over the first four bytes. The values 1 (a 64-bit size follows) and
  // 0 (to the end) then fail size >= 8.
  const std::uint64_t size =
      std::uint64_t{byte_at(bytes, 0)} << 24 | byte_at(bytes, 1) << 16 | byte_at(bytes, 2) << 8 | byte_at(bytes, 3);
  constexpr std::array<std::string_view, 6> kFirstBoxes = {"styp", "moof", "sidx", "ftyp", "prft", "emsg"};
  const std::string_view type = bytes.substr(4, 4);
  return size >= 8 && size <= bytes.size() && std::ranges::find(kFirstBoxes, type) != kFirstBoxes.end();
}

// What follows the ID3 tags at the start (timed metadata of packed audio and of some streams).
std::string_view after_id3_tags(std::string_view bytes) {
  while (bytes.size() >= 10 && bytes.starts_with("ID3")) {
    std::size_t size = 0;
    for (std::size_t i = 6; i < 10; ++i) {
      // An ID3 size is syncsafe: four bytes of 7 bits each, so 00 00 02 01 gives 2 << 7 | 1 = 257,
      // and 10 more bytes for the header.
      if (byte_at(bytes, i) & 0x80) return bytes;  // not a syncsafe size: not a tag
      size = size << 7 | byte_at(bytes, i);
    }
    const bool footer = (byte_at(bytes, 5) & 0x10) != 0;
    const std::size_t total = 10 + size + (footer ? 10 : 0);
    // A tag that runs past the end leaves nothing, and empty bytes pass neither the TS test (under
    // 188 bytes) nor the ADTS test.
    if (total > bytes.size()) return {};
    bytes.remove_prefix(total);
  }
  return bytes;
}

}  // namespace

bool is_media_segment(std::string_view bytes) {
  if (is_fragmented_mp4(bytes)) return true;
  const std::string_view media = after_id3_tags(bytes);
  return is_transport_stream(media) || is_adts(media);
}

}  // namespace sablo::m3u8
