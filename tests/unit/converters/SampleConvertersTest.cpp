#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "SampleConverters.h"

namespace quorvel::bassasio {
namespace {

struct FormatCase {
  HardwareFormat format;
  std::size_t bytes;
  int bits;  // integer bits; 0 for float
};

void PrintTo(const FormatCase &c, std::ostream *os) {
  *os << hardwareFormatName(c.format);
}

class SampleConvertersTest : public ::testing::TestWithParam<FormatCase> {};

// The sample's integer value as stored, sign-extended.
int64_t storedInteger(const FormatCase &c, const unsigned char *p) {
  int64_t value = 0;
  const std::size_t significant =
      c.format == HardwareFormat::s24in32 ? 3 : c.bytes;
  for (std::size_t b = 0; b < significant; ++b)
    value |= int64_t(p[b]) << (8 * b);
  const int bits = int(significant * 8);
  if (value & (int64_t(1) << (bits - 1))) value -= int64_t(1) << bits;
  return value;
}

TEST_P(SampleConvertersTest, ValuesTheFormatHoldsComeBackExactly) {
  const FormatCase c = GetParam();
  const SampleConverter converter = converterFor(c.format);
  ASSERT_EQ(converter.bytesPerSample, c.bytes);
  const double step = c.bits ? std::ldexp(1.0, 1 - c.bits) : 1e-7;
  std::vector<float> values = {
      0.0f,  float(step), float(-step),      0.5f,
      -0.5f, -1.0f,       float(1.0 - step), 0.25f + float(step)};
  std::vector<unsigned char> bytes(values.size() * c.bytes);
  std::vector<float> back(values.size());
  converter.fromFloat(values.data(), bytes.data(), 1, values.size());
  converter.toFloat(bytes.data(), 1, back.data(), values.size());
  EXPECT_EQ(back, values);
}

// Float carries any value; the integers clip.
class IntegerConvertersTest : public SampleConvertersTest {};

TEST_P(IntegerConvertersTest, BeyondFullScaleClipsAndNanIsSilence) {
  const FormatCase c = GetParam();
  const SampleConverter converter = converterFor(c.format);
  const std::vector<float> values = {1.0f,
                                     7.5f,
                                     -1.0f,
                                     -3.0f,
                                     std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity()};
  std::vector<unsigned char> bytes(values.size() * c.bytes);
  converter.fromFloat(values.data(), bytes.data(), 1, values.size());
  const int64_t largest = (int64_t(1) << (c.bits - 1)) - 1;
  const std::vector<int64_t> expected = {largest,      largest, -largest - 1,
                                         -largest - 1, 0,       largest};
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(storedInteger(c, &bytes[i * c.bytes]), expected[i])
        << "value " << values[i];
}

TEST_P(SampleConvertersTest, StridesTouchOnlyTheirChannelsSlots) {
  const FormatCase c = GetParam();
  const SampleConverter converter = converterFor(c.format);
  constexpr std::size_t kChannels = 3, kFrames = 5;
  const std::vector<float> channel = {0.5f, -0.25f, 0.125f, -0.5f, 0.75f};
  std::vector<unsigned char> interleaved(kChannels * kFrames * c.bytes, 0xA5);
  // The middle channel of three.
  converter.fromFloat(channel.data(), interleaved.data() + c.bytes, kChannels,
                      kFrames);
  for (std::size_t f = 0; f < kFrames; ++f)
    for (std::size_t ch : {std::size_t(0), std::size_t(2)})
      for (std::size_t b = 0; b < c.bytes; ++b)
        EXPECT_EQ(interleaved[(f * kChannels + ch) * c.bytes + b], 0xA5);
  std::vector<float> back(kFrames);
  converter.toFloat(interleaved.data() + c.bytes, kChannels, back.data(),
                    kFrames);
  EXPECT_EQ(back, channel);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SampleConvertersTest,
    ::testing::Values(FormatCase{HardwareFormat::float32, 4, 0},
                      FormatCase{HardwareFormat::s32, 4, 32},
                      FormatCase{HardwareFormat::s24in32, 4, 24},
                      FormatCase{HardwareFormat::s24packed, 3, 24},
                      FormatCase{HardwareFormat::s16, 2, 16}));

INSTANTIATE_TEST_SUITE_P(
    Formats, IntegerConvertersTest,
    ::testing::Values(FormatCase{HardwareFormat::s32, 4, 32},
                      FormatCase{HardwareFormat::s24in32, 4, 24},
                      FormatCase{HardwareFormat::s24packed, 3, 24},
                      FormatCase{HardwareFormat::s16, 2, 16}));

TEST(SampleConverters, SamplesAreLittleEndianIn24BitLayouts) {
  const float half = 0.5f;
  unsigned char packed[3] = {}, padded[4] = {};
  converterFor(HardwareFormat::s24packed).fromFloat(&half, packed, 1, 1);
  converterFor(HardwareFormat::s24in32).fromFloat(&half, padded, 1, 1);
  EXPECT_EQ(std::vector<int>(packed, packed + 3),
            (std::vector<int>{0, 0, 0x40}));
  EXPECT_EQ(std::vector<int>(padded, padded + 4),
            (std::vector<int>{0, 0, 0x40, 0}));
}

TEST(SampleConverters, TheTopByteOf24In32IsPaddingWhenRead) {
  // -0.5 in 24 bits, with junk where hardware may leave any.
  const unsigned char padded[4] = {0, 0, 0xC0, 0x5A};
  float value = 0;
  converterFor(HardwareFormat::s24in32).toFloat(padded, 1, &value, 1);
  EXPECT_EQ(value, -0.5f);
}

}  // namespace
}  // namespace quorvel::bassasio
