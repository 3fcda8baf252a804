/*
 * Tests the zip::ZipArchive reader against archives made by 7-Zip and by the in-process writer.
 * They cover round trips for every method, ZIP64 records, multi-frame Zstandard, names kept
 * exactly as recorded, and the exact error texts for damaged, cut, oversized, encrypted and
 * unsupported input. The helpers read every entry whole, pull out the first entry's compressed
 * bytes so they can be repackaged under a lying header, or return the first error along the open,
 * open_entry and read_all path. The tests that need 7-Zip run 7zz through seven_zip inside a
 * ScratchDir.
 */
#include "sample_archives.hpp"
#include "scratch_dir.hpp"
#include "zip/zip_archive.hpp"
#include "zip_writer.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>

namespace {

using sablo::test::Bytes;
using sablo::test::Codec;
using sablo::test::WriterEntry;
using sablo::zip::ZipArchive;

// Every entry by name, read whole.
std::map<std::string, Bytes> read_everything(const Bytes& bytes) {
  auto archive = ZipArchive::open(bytes);
  // EXPECT rather than ASSERT, so the helper still returns what it read and the calling test goes
  // on with its own checks.
  EXPECT_TRUE(archive) << archive.error();
  std::map<std::string, Bytes> contents;
  // When open fails, the loop condition yields an empty map; entries that fail are reported and
  // skipped.
  for (std::size_t i = 0; archive && i < archive->size(); ++i) {
    auto entry = archive->open_entry(i);
    EXPECT_TRUE(entry) << archive->record(i).name << ": " << entry.error();
    if (!entry) continue;
    auto data = entry->read_all();
    EXPECT_TRUE(data) << entry->name() << ": " << data.error();
    if (data) contents[entry->name()] = std::move(*data);
  }
  return contents;
}

// The compressed data of the archive's first entry, which starts it.
Bytes first_stream(const Bytes& bytes) {
  auto archive = ZipArchive::open(bytes);
  EXPECT_TRUE(archive);
  if (!archive) return {};
  // The first local header starts at offset 0: 30 fixed bytes, then the name, then the extra
  // field, whose length is at bytes 28 and 29, little-endian. For name "x" with no extra field,
  // the data starts at byte 31. This relies on the local name being as long as the central one.
  const std::size_t start = 30 + archive->record(0).name.size() + (bytes[28] | bytes[29] << 8);
  return Bytes(bytes.begin() + static_cast<long>(start),
               bytes.begin() + static_cast<long>(start + archive->record(0).compressed_size));
}

// The first error that opening the archive, opening its first entry or reading it gives.
std::string first_error(const Bytes& bytes) {
  auto archive = ZipArchive::open(bytes);
  if (!archive) return archive.error();
  // "no entries" and "read" are not texts the reader produces, so a case that wrongly succeeds
  // shows up as a readable mismatch.
  if (archive->size() == 0) return "no entries";
  auto entry = archive->open_entry(0);
  if (!entry) return entry.error();
  auto data = entry->read_all();
  return data ? "read" : data.error();
}

TEST(ZipReader, ReadsSevenZipArchivesOfEveryMethodItWrites) {
  sablo::test::ScratchDir work;
  const auto files = sablo::test::sample_files();
  for (const auto& method : sablo::test::kSevenZipMethods) {
    SCOPED_TRACE(method.name);
    const Bytes bytes = sablo::test::seven_zip(work.path(), method.name, files);
    auto archive = ZipArchive::open(bytes);
    ASSERT_TRUE(archive) << archive.error();
    // The text must really be under the method asked for, or the test proves nothing; 7-Zip stores
    // what Deflate's 32 KiB window cannot shrink, and Deflate64 must show its longer reach.
    for (std::size_t i = 0; i < archive->size(); ++i) {
      const auto& record = archive->record(i);
      if (record.name == "notes/lines.txt" || (record.name == "far-repeats.bin" && method.number != 8)) {
        EXPECT_EQ(record.method, method.number) << record.name;
      }
    }

    const auto contents = read_everything(bytes);
    for (const auto& file : files) {
      // ASSERT before at(), so a missing name stops the loop with a message instead of throwing.
      ASSERT_TRUE(contents.contains(file.name)) << file.name;
      EXPECT_EQ(contents.at(file.name), file.data) << file.name;
    }
  }
}

TEST(ZipReader, ReadsZstandardAndXzEntriesAndZip64Records) {
  const auto files = sablo::test::sample_files();
  for (auto zip64 : {sablo::test::Zip64::No, sablo::test::Zip64::Yes}) {
    // Four codecs under each of two ZIP64 modes make eight archives, each holding all three sample
    // files.
    for (auto codec : {Codec::Zstd, Codec::Xz, Codec::Stored, Codec::Deflate}) {
      std::vector<WriterEntry> entries;
      for (const auto& file : files) entries.push_back({.name = file.name, .data = file.data, .codec = codec});
      const auto contents = read_everything(sablo::test::write_zip(entries, zip64));
      for (const auto& file : files) EXPECT_EQ(contents.at(file.name), file.data) << file.name;
    }
  }
}

TEST(ZipReader, ZstandardEntryMayHoldSeveralFrames) {
  const Bytes first = sablo::test::to_bytes(std::string(3000, 'a'));
  const Bytes second = sablo::test::to_bytes("and the rest");
  auto frame = [](const Bytes& data) {
    // Each single-entry archive holds one Zstandard frame, and first_stream extracts it.
    return first_stream(sablo::test::write_zip({{.name = "x", .data = data, .codec = Codec::Zstd}}));
  };
  Bytes frames = frame(first);
  const Bytes next = frame(second);
  frames.insert(frames.end(), next.begin(), next.end());
  Bytes whole = first;
  whole.insert(whole.end(), second.begin(), second.end());
  // The two frames are written one after the other under method 93, while the CRC and size come
  // from the 3012 joined bytes (3000 + 12), so the reader must decode both frames.
  const auto contents =
      read_everything(sablo::test::write_zip({{.name = "x", .data = whole, .raw_method = 93, .raw_data = frames}}));
  EXPECT_EQ(contents.at("x"), whole);
}

TEST(ZipReader, ListsEntriesInDirectoryOrderWithTheirRecordedNames) {
  // Names are bytes as recorded: not sorted, not normalised, not checked as paths.
  const std::vector<std::string> names = {"z/last-first", "../outside", "a\\b", std::string("\xff\xfe", 2), "dir/"};
  std::vector<WriterEntry> entries;
  for (const auto& name : names) entries.push_back({.name = name, .data = sablo::test::to_bytes(name)});
  auto archive = ZipArchive::open(sablo::test::write_zip(entries));
  ASSERT_TRUE(archive) << archive.error();
  ASSERT_EQ(archive->size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(archive->record(i).name, names[i]);
}

TEST(ZipReader, ExtraFieldLongerThanItsRecordStaysInsideIt) {
  const Bytes data = sablo::test::to_bytes("data");
  // Header ID 0x5455 declares 0xffff data bytes but only three follow; the record's own extra
  // length is 7.
  const Bytes overlong = {0x55, 0x54, 0xff, 0xff, 1, 2, 3};
  const Bytes bytes = sablo::test::write_zip(
      {{.name = "a", .data = data, .central_extra = overlong}, {.name = "b", .data = data, .central_extra = overlong}});
  const auto contents = read_everything(bytes);
  // Reading both entries shows that the overlong field in the first record did not throw off the
  // walk to the second.
  EXPECT_EQ(contents.size(), 2u);
}

TEST(ZipReader, EmptyArchiveHasNoEntries) {
  // With no entries, the archive is only the 22-byte end record with zero counts.
  auto archive = ZipArchive::open(sablo::test::write_zip({}));
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_EQ(archive->size(), 0u);
}

TEST(ZipReader, RefusesDamagedArchivesWithTheReadersTexts) {
  const Bytes text = sablo::test::to_bytes(std::string(5000, 'x') + "some text to pack");
  // A single Deflate entry named "a", with no extra field, so its central record is 47 bytes and
  // ends right before the end record.
  const Bytes good = sablo::test::write_zip({{.name = "a", .data = text}});
  Bytes cut = good;
  // The end record's signature is now 12 bytes from the end, too close to hold the 22-byte record.
  cut.resize(cut.size() - 10);
  Bytes bad_directory = good;
  // With the one-byte name, this index is the second byte of the central record's signature.
  bad_directory[good.size() - 22 - 46] ^= 0xff;  // the one central record's signature
  Bytes bad_local = good;
  bad_local[0] = 'X';
  Bytes local_outside = good;
  // This index is the second byte of the local header offset, which becomes 0xf000 (61440), far
  // past the end of this small archive.
  local_outside[good.size() - 22 - 46 + 42] = 0xf0;  // the record's local header offset

  const std::pair<const char*, Bytes> cases[] = {
      {"invalid Zip archive: could not find central directory end", {}},
      {"invalid Zip archive: could not find central directory end", sablo::test::to_bytes("<html>not found</html>")},
      {"invalid Zip archive: could not find central directory end", cut},
      {"invalid Zip archive: invalid central directory header", bad_directory},
      {"invalid Zip archive: invalid local file header", bad_local},
      {"i/o error: unexpected end of file", local_outside},
  };
  // first_error stops at the first stage that fails, so each case checks the stage it breaks and
  // the text that stage gives.
  for (const auto& [expected, bytes] : cases) EXPECT_EQ(first_error(bytes), expected);
}

TEST(ZipReader, VerifiesTheCrcAndTheRecordedSizeOnAWholeRead) {
  const Bytes data = sablo::test::to_bytes("the converter's bytes");
  // The string is 21 bytes. A wrong CRC is caught on a full read of a stored or deflated entry; a
  // recorded size of 4 is exceeded while decoding, and a recorded size of 400 is short of the 21
  // bytes decoded.
  const std::pair<const char*, WriterEntry> cases[] = {
      {"Invalid checksum", {.name = "a", .data = data, .codec = Codec::Stored, .crc32 = 1234}},
      {"Invalid checksum", {.name = "a", .data = data, .codec = Codec::Deflate, .crc32 = 1234}},
      {"invalid Zip archive: entry is larger than its recorded size",
       {.name = "a", .data = data, .codec = Codec::Zstd, .uncompressed_size = 4}},
      {"invalid Zip archive: entry size does not match its recorded size",
       {.name = "a", .data = data, .codec = Codec::Xz, .uncompressed_size = 400}},
  };
  for (const auto& [expected, entry] : cases) EXPECT_EQ(first_error(sablo::test::write_zip({entry})), expected);
}

// A raw Deflate stream of zeros, made a piece at a time so that the test never holds what it decodes to.
Bytes deflated_zeros(std::uint64_t count) {
  z_stream stream{};
  // Window bits of -15 give raw Deflate; memLevel is 9.
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // One MiB of zeros is reused as input each pass, and the output is drained 64 KiB at a time.
  const Bytes zeros(1u << 20, 0);
  Bytes out;
  Bytes chunk(1u << 16);
  for (std::uint64_t left = count;;) {
    // A GiB takes 1024 passes of 1 MiB; only the last one, where left reaches 0, asks for
    // Z_FINISH.
    const auto piece = static_cast<uInt>(std::min<std::uint64_t>(left, zeros.size()));
    left -= piece;
    stream.next_in = const_cast<Bytef*>(zeros.data());
    stream.avail_in = piece;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = chunk.data();
      stream.avail_out = static_cast<uInt>(chunk.size());
      deflate(&stream, flush);
      out.insert(out.end(), chunk.data(), stream.next_out);
    } while (stream.avail_out == 0);
    if (left == 0) break;
  }
  deflateEnd(&stream);
  return out;
}

TEST(ZipReader, RefusesABombArchiveBeforeDecodingIt) {
  // About a megabyte that records and holds 1 GiB.
  constexpr std::uint64_t kGiB = 1u << 30;
  const Bytes bomb = deflated_zeros(kGiB);
  // The data is left empty because only the recorded 1 GiB matters: it exceeds the 512 MiB limit
  // the error names, so the entry is refused before its stream is inflated.
  EXPECT_EQ(first_error(sablo::test::write_zip(
                {{.name = "ffmpeg", .raw_method = 8, .raw_data = bomb, .uncompressed_size = kGiB}})),
            "unsupported Zip archive: entry is larger than 512 MiB");
}

// Every codec's stream cut short is "the data ends early"; damaged inside, it is refused, never
// handed out as the entry's bytes.
TEST(ZipReader, TruncatedOrCorruptStreamsAreRefusedByEveryCodec) {
  sablo::test::ScratchDir work;
  // sample_files()[1] is the text of notes/lines.txt, stored here under a shorter name.
  const std::vector<sablo::test::SampleFile> one = {{"lines.txt", sablo::test::sample_files()[1].data}};
  std::vector<Bytes> archives;
  for (const auto& method : sablo::test::kSevenZipMethods)
    if (method.number != 0) archives.push_back(sablo::test::seven_zip(work.path(), method.name, one));
  archives.push_back(sablo::test::write_zip({{.name = "lines.txt", .data = one[0].data, .codec = Codec::Zstd}}));

  for (const Bytes& bytes : archives) {
    auto archive = ZipArchive::open(bytes);
    ASSERT_TRUE(archive);
    const auto& record = archive->record(0);
    SCOPED_TRACE(record.method);
    auto with_stream = [&](const Bytes& stream) {
      // The original method and flags are kept, but the stream is replaced; data is the intact
      // text, so the CRC and size describe the uncut file.
      return sablo::test::write_zip(
          {{.name = "x", .data = one[0].data, .raw_method = record.method, .raw_data = stream, .flags = record.flags}});
    };
    const Bytes stream = first_stream(bytes);
    // Half of the stream: the reader must report the end of file, not success.
    const Bytes half(stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2));
    EXPECT_EQ(first_error(with_stream(half)), "i/o error: unexpected end of file");

    Bytes corrupt = stream;
    // Past the LZMA entry's own header and inside the stream proper.
    for (std::size_t i = 12; i < 60; ++i) corrupt[i] ^= 0x5a;
    // 48 bytes, from 12 through 59, are XORed with 0x5a. Any error from the reader's own families
    // passes, but the damaged data must never come back as the entry's bytes.
    const std::string error = first_error(with_stream(corrupt));
    EXPECT_TRUE(error.starts_with("invalid Zip archive: ") || error.starts_with("i/o error: ") ||
                error == "Invalid checksum")
        << error;
  }
}

TEST(ZipReader, RefusesEncryptedEntriesAndOtherMethodsWhenOpened) {
  sablo::test::ScratchDir work;
  // Text long enough that 7-Zip does not fall back to storing it.
  const std::vector<sablo::test::SampleFile> one = {{"secret.txt", sablo::test::sample_files()[1].data}};
  // ZipCrypto and AES256 are both refused as encrypted; PPMd from 7-Zip and method 20 written raw
  // are refused as unsupported.
  const std::pair<const char*, Bytes> cases[] = {
      {"unsupported Zip archive: Password required to decrypt file",
       sablo::test::seven_zip(work.path(), "Deflate", one, {"-pSecret", "-mem=ZipCrypto"})},
      {"unsupported Zip archive: Password required to decrypt file",
       sablo::test::seven_zip(work.path(), "Deflate", one, {"-pSecret", "-mem=AES256"})},
      {"unsupported Zip archive: Compression method not supported", sablo::test::seven_zip(work.path(), "PPMd", one)},
      {"unsupported Zip archive: Compression method not supported",
       sablo::test::write_zip({{.name = "a", .data = one[0].data, .raw_method = 20}})},
  };
  for (const auto& [expected, bytes] : cases) {
    SCOPED_TRACE(expected);
    auto archive = ZipArchive::open(bytes);
    // The archive itself opens; the refusal must come from open_entry.
    ASSERT_TRUE(archive) << archive.error();
    auto entry = archive->open_entry(0);
    ASSERT_FALSE(entry);
    EXPECT_EQ(entry.error(), expected);
  }
}

}  // namespace
