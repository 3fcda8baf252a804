// Deflate64 ("enhanced deflate"): Deflate with a 64 KiB window, distance codes 30 and 31, and length
// code 285 carrying 16 extra bits. No codec library on these systems reads it, so it is decoded here.
// The whole output stays in memory, so back-references read it directly.

#include "deflate64_inflater.hpp"

#include "zip_errors.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace sablo::zip {

namespace {

// Deflate caps codes at 15 bits; count_ and the offsets in build are indexed by length up to this.
constexpr unsigned kMaxCodeLength = 15;
// Codes of up to 10 bits decode with one lookup in a 1024-entry table; longer ones fall back to
// decode_slowly.
constexpr unsigned kFastBits = 10;
// The literal/length alphabet: the fixed code gives 286 and 287 lengths, but codes refuses them as
// length symbols.
constexpr std::size_t kLiteralCodes = 288;
// Deflate64 uses all 32 distance codes, so no slot of the distance tables is unused.
constexpr std::size_t kDistanceCodes = 32;
constexpr std::size_t kLengthCodes = 19;
constexpr std::uint16_t kEndOfBlock = 256;

// Indexed by symbol minus 257. Symbol 266 is index 9, base 13 with one extra bit, giving 13 or 14;
// symbol 285 has base 3 and 16 extra bits, reaching 3 + 65535 = 65538.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// Code 31 is base 49153 with 14 extra bits, reaching 49153 + 16383 = 65536, the whole 64 KiB
// window.
constexpr std::array<std::uint32_t, kDistanceCodes> kDistanceBase = {
    1,   2,   3,   4,   5,    7,    9,    13,   17,   25,   33,   49,    65,    97,    129,   193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, kDistanceCodes> kDistanceExtra = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order in which the code lengths of the code-length code are sent.
constexpr std::array<std::uint8_t, kLengthCodes> kLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                 11, 4,  12, 3, 13, 2, 14, 1, 15};

// Thrown by every stage of decoding and caught only in inflate64, which returns its text as the
// error.
struct Failure {
  std::string text;
};

// Reads bits least significant first, as Deflate packs them: each new byte is placed above the
// bits already buffered.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> input) : input_(input) {}

  // Throws once input runs out. A count of 0 reads nothing and returns 0, which is how zero extra
  // bits are taken; counts never exceed 16, so the 64-bit buffer holds them with room to spare.
  std::uint32_t bits(unsigned count) {
    if (!fill(count)) throw Failure{unexpected_end()};
    const auto value = static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << count) - 1));
    drop(count);
    return value;
  }

  // Up to count bits without consuming them, and how many there were.
  std::pair<std::uint32_t, unsigned> peek(unsigned count) {
    // The result of fill is ignored: near the end of input fewer bits may be there, and the
    // missing high bits read as zero, so callers must check have before trusting them.
    fill(count);
    const unsigned have = std::min(count, available_);
    return {static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << have) - 1)), have};
  }
  // Callers drop only bits already buffered: decode drops at most have, and bits drops what its
  // own fill secured.
  void drop(unsigned count) {
    buffer_ >>= count;
    available_ -= count;
  }

  // Since fill adds whole bytes, available_ % 8 is the unread rest of the current byte; after
  // dropping it only whole bytes stay buffered, and byte returns those before taking new input.
  void align_to_byte() { drop(available_ % 8); }

  // Whole bytes after alignment: the buffered ones first.
  std::uint8_t byte() { return static_cast<std::uint8_t>(bits(8)); }

 private:
  // Returns false when input ends before count bits are buffered; the bytes taken so far stay in
  // the buffer.
  bool fill(unsigned count) {
    while (available_ < count) {
      if (pos_ == input_.size()) return false;
      buffer_ |= std::uint64_t{input_[pos_++]} << available_;
      available_ += 8;
    }
    return true;
  }

  std::span<const std::uint8_t> input_;
  std::size_t pos_ = 0;
  // Unread bits, the next one in bit 0; available_ says how many are valid.
  std::uint64_t buffer_ = 0;
  unsigned available_ = 0;
};

// A canonical Huffman code: a table for codes up to kFastBits long, and the counts and sorted symbols
// for the rest, decoded a bit at a time.
class Huffman {
 public:
  // Refuses over-subscribed sets; an incomplete one only as a single code of one bit, as Deflate allows.
  static std::optional<Huffman> build(std::span<const std::uint8_t> lengths) {
    Huffman code;
    // count_[0] counts symbols without a code, which take no part in the steps below.
    for (std::uint8_t length : lengths) ++code.count_[length];
    // left is how many codes of the current length are still free: it doubles per length and loses
    // each one assigned. Lengths {1,2,2} give 2 − 1 = 1, then 2 − 2 = 0, a complete code.
    int left = 1;
    for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
      left = left * 2 - code.count_[length];
      // More codes than the lengths can hold.
      if (left < 0) return std::nullopt;
    }
    const std::size_t used = lengths.size() - code.count_[0];
    // Besides complete sets, only a lone one-bit code and the empty set pass. An empty code has no
    // fast entries and decode_slowly finds no match in it, so decoding with it throws.
    if (left > 0 && !(used == 1 && code.count_[1] == 1) && used != 0) return std::nullopt;

    // offset[length] is where symbols of that length start in symbols_, so symbols end up sorted
    // by length and then by value: canonical order.
    std::array<std::uint16_t, kMaxCodeLength + 2> offset{};
    for (unsigned length = 1; length <= kMaxCodeLength; ++length)
      offset[length + 1] = static_cast<std::uint16_t>(offset[length] + code.count_[length]);
    code.symbols_.resize(used);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
      if (lengths[symbol] != 0) code.symbols_[offset[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);

    // Fill the fast table: canonical codes in order, their bits reversed as they arrive LSB first.
    std::uint32_t next = 0;
    // index walks symbols_ in the same canonical order as next walks the code values.
    std::size_t index = 0;
    for (unsigned length = 1; length <= kFastBits; ++length) {
      for (unsigned i = 0; i < code.count_[length]; ++i, ++next, ++index) {
        std::uint32_t reversed = 0;
        // Reverses the code: the 3-bit code 110 becomes 011, the order its bits come out of the
        // reader.
        for (unsigned bit = 0; bit < length; ++bit) reversed |= ((next >> bit) & 1u) << (length - 1 - bit);
        // Every slot whose low length bits equal the reversed code gets the entry, whatever bits
        // follow; a 3-bit code fills 1024 / 8 = 128 slots.
        for (std::uint32_t slot = reversed; slot < code.fast_.size(); slot += 1u << length)
          code.fast_[slot] = static_cast<std::uint16_t>(code.symbols_[index] << 4 | length);
      }
      // The next length continues from the next free code with a zero bit appended, as canonical
      // codes require.
      next <<= 1;
    }
    return code;
  }

  // Entries pack symbol << 4 | length, and symbols below 288 fit in 12 bits. A length of 0 marks a
  // slot without a short code: the bits begin a longer code or none at all.
  std::uint16_t decode(BitReader& reader) const {
    auto [bits, have] = reader.peek(kFastBits);
    const std::uint16_t entry = fast_[bits];
    const unsigned length = entry & 0xf;
    // Also falls back when the entry is longer than the bits actually there, since peek's missing
    // bits are zeros, not data; decode_slowly then throws at the true end.
    if (length != 0 && length <= have) {
      reader.drop(length);
      return entry >> 4;
    }
    return decode_slowly(reader);
  }

 private:
  // code is the value of the bits read so far, first the first code value of the current length,
  // index where its symbols begin. With A = 0, B = 10, C = 11, the bits 1, 1 give code 1, not
  // below 0 + 1; then code 3, first 2, count 2, which picks symbols_[1 + 3 − 2], that is C.
  std::uint16_t decode_slowly(BitReader& reader) const {
    int code = 0;
    int first = 0;
    int index = 0;
    for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
      code |= static_cast<int>(reader.bits(1));
      const int count = count_[length];
      if (code - count < first) return symbols_[static_cast<std::size_t>(index + code - first)];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    // No length up to 15 matched, so the bits are no code of this table.
    throw Failure{invalid_archive("corrupt Deflate64 data")};
  }

  // count_[i] is the number of symbols with an i-bit code.
  std::array<std::uint16_t, kMaxCodeLength + 1> count_{};
  std::vector<std::uint16_t> symbols_;
  std::array<std::uint16_t, 1u << kFastBits> fast_{};
};

// Turns a rejected length set into a Failure for the codes a block sends.
Huffman build_or_fail(std::span<const std::uint8_t> lengths) {
  auto code = Huffman::build(lengths);
  if (!code) throw Failure{invalid_archive("corrupt Deflate64 data")};
  return std::move(*code);
}

// Keeps the whole output in out_, so a distance reaches any byte written so far, across blocks.
class Inflater {
 public:
  Inflater(std::span<const std::uint8_t> input, std::uint64_t limit) : reader_(input), limit_(limit) {}

  // Each block starts with its last-block bit and a 2-bit type; type 3 is reserved. Bytes after
  // the last block are never read.
  std::vector<std::uint8_t> run() {
    bool last = false;
    while (!last) {
      last = reader_.bits(1) == 1;
      switch (reader_.bits(2)) {
        case 0: stored_block(); break;
        case 1: fixed_block(); break;
        case 2: dynamic_block(); break;
        default: throw Failure{invalid_archive("corrupt Deflate64 data")};
      }
    }
    return std::move(out_);
  }

 private:
  // Checks before writing, so out_ never grows past limit_.
  void reserve(std::uint64_t count) {
    if (out_.size() + count > limit_) throw Failure{invalid_archive("entry is larger than its recorded size")};
  }

  void stored_block() {
    reader_.align_to_byte();
    const std::uint32_t length = reader_.bits(16);
    // The second 16-bit field must be the one's complement of the length: a length of 5 needs
    // 0xfffa.
    if ((reader_.bits(16) ^ 0xffffu) != length) throw Failure{invalid_archive("corrupt Deflate64 data")};
    reserve(length);
    // byte goes through bits, so bytes still buffered after alignment come first.
    for (std::uint32_t i = 0; i < length; ++i) out_.push_back(reader_.byte());
  }

  void fixed_block() {
    struct FixedCodes {
      Huffman literals;
      Huffman distances;
    };
    // Built once on first use. Both length sets are complete, 144/256 + 112/512 + 24/128 + 8/256 =
    // 1 and 32/32 = 1, so build cannot reject them and the dereferences hold.
    static const FixedCodes fixed = [] {
      std::array<std::uint8_t, kLiteralCodes> literal_lengths{};
      std::fill(literal_lengths.begin(), literal_lengths.begin() + 144, 8);
      std::fill(literal_lengths.begin() + 144, literal_lengths.begin() + 256, 9);
      std::fill(literal_lengths.begin() + 256, literal_lengths.begin() + 280, 7);
      std::fill(literal_lengths.begin() + 280, literal_lengths.end(), 8);
      std::array<std::uint8_t, kDistanceCodes> distance_lengths{};
      distance_lengths.fill(5);
      return FixedCodes{*Huffman::build(literal_lengths), *Huffman::build(distance_lengths)};
    }();
    codes(fixed.literals, fixed.distances);
  }

  void dynamic_block() {
    // The field widths allow up to 288 and 32; Deflate64 uses all 32 distances, while literal
    // counts above 286 are refused.
    const unsigned literal_count = reader_.bits(5) + 257;
    const unsigned distance_count = reader_.bits(5) + 1;
    const unsigned length_count = reader_.bits(4) + 4;
    if (literal_count > 286) throw Failure{invalid_archive("corrupt Deflate64 data")};

    std::array<std::uint8_t, kLengthCodes> length_lengths{};
    // Lengths arrive in kLengthOrder; those not sent stay 0.
    for (unsigned i = 0; i < length_count; ++i)
      length_lengths[kLengthOrder[i]] = static_cast<std::uint8_t>(reader_.bits(3));
    const Huffman length_code = build_or_fail(length_lengths);

    // One array for both codes, since a repeat may run from the last literal lengths into the
    // distance lengths.
    std::array<std::uint8_t, kLiteralCodes + kDistanceCodes> lengths{};
    for (unsigned i = 0; i < literal_count + distance_count;) {
      const std::uint16_t symbol = length_code.decode(reader_);
      if (symbol < 16) {
        lengths[i++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      std::uint8_t repeated = 0;
      unsigned times = 0;
      if (symbol == 16) {
        // 16 repeats the previous length 3 to 6 times, so it cannot come first.
        if (i == 0) throw Failure{invalid_archive("corrupt Deflate64 data")};
        repeated = lengths[i - 1];
        times = 3 + reader_.bits(2);
      } else {
        // 17 writes 3 to 10 zeros and 18 writes 11 to 138; repeated stays 0 for both.
        times = symbol == 17 ? 3 + reader_.bits(3) : 11 + reader_.bits(7);
      }
      // A run past the declared counts is refused: with 300 lengths and i at 295, an 18 writing 11
      // stops here.
      if (i + times > literal_count + distance_count) throw Failure{invalid_archive("corrupt Deflate64 data")};
      while (times-- > 0) lengths[i++] = repeated;
    }
    // Without a code for end of block, the block could never end.
    if (lengths[kEndOfBlock] == 0) throw Failure{invalid_archive("corrupt Deflate64 data")};
    const auto all = std::span<const std::uint8_t>(lengths);
    codes(build_or_fail(all.first(literal_count)), build_or_fail(all.subspan(literal_count, distance_count)));
  }

  // Decodes literals and matches with the block's two codes until end of block.
  void codes(const Huffman& literals, const Huffman& distances) {
    for (;;) {
      const std::uint16_t symbol = literals.decode(reader_);
      if (symbol < 256) {
        reserve(1);
        out_.push_back(static_cast<std::uint8_t>(symbol));
        continue;
      }
      if (symbol == kEndOfBlock) return;
      const std::size_t length_index = symbol - 257u;
      // Symbols 286 and 287 have no length.
      if (length_index >= kLengthBase.size()) throw Failure{invalid_archive("corrupt Deflate64 data")};
      const std::uint32_t length = kLengthBase[length_index] + reader_.bits(kLengthExtra[length_index]);
      const std::uint16_t distance_symbol = distances.decode(reader_);
      // The distance code has at most 32 symbols, so distance_symbol always indexes the tables in
      // range.
      const std::uint32_t distance = kDistanceBase[distance_symbol] + reader_.bits(kDistanceExtra[distance_symbol]);
      // A match may not reach before the first byte of output; any match in an empty output fails
      // here.
      if (distance > out_.size()) throw Failure{invalid_archive("corrupt Deflate64 data")};
      reserve(length);
      // Byte by byte: a match may overlap the bytes it is producing.
      std::size_t from = out_.size() - distance;
      // With distance 1 and length 4 after a lone "a", each byte copied is read just after it was
      // written, giving "aaaa".
      for (std::uint32_t i = 0; i < length; ++i) out_.push_back(out_[from++]);
    }
  }

  BitReader reader_;
  std::uint64_t limit_;
  std::vector<std::uint8_t> out_;
};

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> inflate64(std::span<const std::uint8_t> input,
                                                                std::uint64_t limit) {
  try {
    // Only Failure is caught; any other exception reaches the caller.
    return Inflater(input, limit).run();
  } catch (const Failure& failure) {
    return std::unexpected(failure.text);
  }
}

}  // namespace sablo::zip
