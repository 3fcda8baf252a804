/*
 * Checks is_media_segment against bytes built by three helpers: id3_tag writes an ID3v2.4 header
 * with a syncsafe size, adts_frame writes a frame whose header carries its own length, and box
 * writes an MP4-style box with a declared size and a chosen number of bytes actually present.
 * Accepted inputs are TS packets, ADTS frames or a styp, moof or ftyp box, optionally behind ID3
 * tags; refused ones are text, truncated or inconsistent headers and a moov box first.
 */
#include "media_segment.hpp"

#include "ts_packets.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;
using sablo::m3u8::is_media_segment;
using sablo::test::ts_packets;

// An ID3v2.4 tag holding `size` bytes of frames, with an optional footer.
std::string id3_tag(std::size_t size, bool footer = false) {
  // The sixth byte is the flags byte; 0x10 marks a footer, which adds ten more bytes after the
  // frames.
  std::string tag = "ID3\x04\x00"s + (footer ? '\x10' : '\x00');
  // The size goes into four syncsafe bytes of seven bits each, so no byte has its high bit set;
  // 200 gives 0, 0, 1, 72.
  for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((size >> shift) & 0x7F);
  tag += std::string(size, 'p');
  if (footer) tag += "3DI\x04\x00\x10\x00\x00\x00\x00"s;
  return tag;
}

// One ADTS frame of `length` bytes (header included).
std::string adts_frame(std::size_t length) {
  std::string frame = "\xFF\xF1\x50\x80"s;
  // The length is split over the header: its upper bits fill the fifth byte and its low three bits
  // the top of the sixth, so 30 gives 0x03 and 0xDF.
  frame += static_cast<char>((length >> 3) & 0xFF);
  frame += static_cast<char>(((length & 7) << 5) | 0x1F);
  frame += '\xFC';
  frame.resize(length, '\x21');
  return frame;
}

// A box of `size` bytes (header included) of the given type.
std::string box(std::string_view type, std::uint32_t size, std::size_t present) {
  std::string bytes;
  for (int shift : {24, 16, 8, 0}) bytes += static_cast<char>((size >> shift) & 0xFF);
  bytes += type;
  // Pads with zeros or cuts to present bytes, so the declared size and the bytes actually there
  // can differ, as with a 500-byte moof of which only 100 bytes exist.
  bytes.resize(present, '\0');
  return bytes;
}

TEST(IsMediaSegment, TakesTransportStreamsAdtsAndFragmentedMp4) {
  const std::pair<const char*, std::string> media[] = {
      {"one TS packet", ts_packets("video")},
      {"TS packets and a part of one", ts_packets(std::string(400, 'v')).substr(0, 400)},
      {"TS after an ID3 tag", id3_tag(20) + ts_packets("video")},
      {"TS after two ID3 tags, one with a footer", id3_tag(5, true) + id3_tag(3) + ts_packets("video")},
      {"one ADTS frame", adts_frame(30)},
      {"ADTS frames after an ID3 tag", id3_tag(40) + adts_frame(30) + adts_frame(25)},
      {"a styp box first", box("styp", 24, 300)},
      {"a moof box first", box("moof", 100, 100)},
      {"an ftyp box first", box("ftyp", 28, 40)},
  };
  for (const auto& [what, bytes] : media) EXPECT_TRUE(is_media_segment(bytes)) << what;
}

TEST(IsMediaSegment, RefusesPlaylistsTextAndLookAlikes) {
  std::string broken_sync = ts_packets(std::string(500, 'v'));
  // Index 376 is the first byte of the third 188-byte packet; any value but G, the TS sync byte,
  // breaks the stream.
  broken_sync[2 * 188] = 'G' + 1;
  const std::pair<const char*, std::string> refused[] = {
      {"a media playlist", "#EXTM3U\n#EXTINF:1,\n/home/user/private.ts\n#EXT-X-ENDLIST\n"},
      {"a playlist after an ID3 tag", id3_tag(8) + "#EXTM3U\n#EXTINF:1,\n/etc/passwd\n"},
      {"nothing", ""},
      {"an HTML page", "<html><body>Forbidden</body></html>"},
      {"text that starts with G", "GET " + std::string(300, 'x')},
      {"TS whose third packet lost its sync byte", broken_sync},
      {"less than one TS packet", ts_packets("v").substr(0, 100)},
      {"an ID3 tag longer than the file", id3_tag(20).substr(0, 25)},
      {"an ID3 tag with a size that is not syncsafe", "ID3\x04\x00\x00\x00\x00\x00\x8A"s + ts_packets("v")},
      {"an ADTS frame longer than the file", adts_frame(30).substr(0, 20)},
      {"an ADTS frame followed by text", adts_frame(30) + "#EXTM3U\n"},
      {"a box larger than the file", box("moof", 500, 100)},
      {"a box smaller than its header", box("styp", 4, 100)},
      {"a moov box first", box("moov", 100, 100)},
  };
  for (const auto& [what, bytes] : refused) EXPECT_FALSE(is_media_segment(bytes)) << what;
}

}  // namespace
