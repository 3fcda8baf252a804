/*
 * Checks the two progress scales and the saturating conversion behind them. segment_progress turns
 * a count of finished segments into a value from 1 to 89, and converter_progress turns the
 * converter's out_time_ms text into a value from 90 to 99. Text it cannot parse gives no value at
 * all.
 */
#include "progress.hpp"
#include "number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using sablo::m3u8::converter_progress;
using sablo::m3u8::segment_progress;

std::vector<std::uint32_t> segment_sequence(std::size_t total) {
  std::vector<std::uint32_t> out;
  for (std::size_t done = 1; done <= total; ++done)
    out.push_back(segment_progress(static_cast<std::int32_t>(done), total));
  return out;
}

TEST(SegmentProgress, TruncatedAndHeldBetween1And89) {
  // The expected values match truncating done / total * 90 and holding the result in 1 to 89: 7 of
  // 10 gives 62, because 0.7 * 90 falls just below 63 in double, and 10 of 10 gives 90, which is
  // held at 89.
  EXPECT_EQ(segment_sequence(10), (std::vector<std::uint32_t>{9, 18, 27, 36, 45, 54, 62, 72, 81, 89}));
  EXPECT_EQ(segment_sequence(1), (std::vector<std::uint32_t>{89}));
  EXPECT_EQ(segment_sequence(3), (std::vector<std::uint32_t>{30, 60, 89}));
  EXPECT_EQ(segment_progress(1, 200), 1u);
  // With 200 segments, 1 and 3 give 0.45 and 1.35, which truncate to 0 and 1; the floor of 1 lifts
  // both to 1.
  EXPECT_EQ(segment_progress(3, 200), 1u);
}

TEST(ConverterProgress, ScaledByDurationBetween90And99) {
  struct Case {
    const char* rest;
    double duration;
    std::optional<std::uint32_t> value;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"50000000", 100, 94}, {"100000000", 100, 99}, {"900000000000", 100, 99},
      {"0", 100, 90},        {"-5000000", 100, 90},  {"5", 0, 99},
      {"0", 0, 90},          {"1e7", 10, 99},        {"+50000000", 100, 94},
      {"N/A", 100, {}},      {"", 100, {}},          {" 50000000", 100, {}},
      {"5000000 ", 100, {}}, {"0x10", 100, {}},      {"nan", 100, 90},
      {"inf", 100, 99},      {"50000000", nan, 90},  {"50000000", -1, 90},
  };
  for (const auto& c : cases) EXPECT_EQ(converter_progress(c.rest, c.duration), c.value) << '"' << c.rest << '"';
}

TEST(SaturatingConversion, NanNegativeAndHuge) {
  using sablo::m3u8::saturate_to_u32;
  EXPECT_EQ(saturate_to_u32(std::nan("")), 0u);
  EXPECT_EQ(saturate_to_u32(-0.5), 0u);
  EXPECT_EQ(saturate_to_u32(7.99), 7u);
  // Values above the range of a 32-bit unsigned integer, infinity included, are held at its
  // maximum instead of wrapping.
  EXPECT_EQ(saturate_to_u32(1e300), 4294967295u);
  EXPECT_EQ(saturate_to_u32(std::numeric_limits<double>::infinity()), 4294967295u);
}

}  // namespace
