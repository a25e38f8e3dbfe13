/*
 * Puts float samples through the converters for each hardware format or ASIO layout and checks
 * both the stored bytes and the floats read back. A test looks its converter up with converterFor,
 * writes with fromFloat, then inspects the buffer or returns through toFloat. A round trip alone
 * would miss a byte order mistake made alike in both directions, so separate expectations pin the
 * exact bytes. The stride counts samples, not bytes, and applies to the stored side; the float
 * side is contiguous.
 */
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
  // Size of the whole slot, padding included, so a 24-bit format can have 4 here.
  std::size_t bytes;
  int bits;  // integer bits; 0 for float
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is named by its format
// rather than dumped as raw bytes.
void PrintTo(const FormatCase &c, std::ostream *os) {
  *os << hardwareFormatName(c.format);
}

class SampleConvertersTest : public ::testing::TestWithParam<FormatCase> {};

// The sample's integer value as stored, sign-extended.
int64_t storedInteger(const FormatCase &c, const unsigned char *p) {
  // Built in 64 bits because the sign correction needs 1 << 32 for a 32-bit sample.
  int64_t value = 0;
  // The fourth byte of s24in32 is padding and must not reach the value.
  const std::size_t significant =
      c.format == HardwareFormat::s24in32 ? 3 : c.bytes;
  // The lowest address holds the least significant byte, whatever the byte order of the machine
  // running the test.
  for (std::size_t b = 0; b < significant; ++b)
    value |= int64_t(p[b]) << (8 * b);
  const int bits = int(significant * 8);
  // Undoes two's complement: a 16-bit 0x8000 assembles to 32768, has its top bit set, and becomes
  // 32768 - 65536 = -32768.
  if (value & (int64_t(1) << (bits - 1))) value -= int64_t(1) << bits;
  return value;
}

TEST_P(SampleConvertersTest, ValuesTheFormatHoldsComeBackExactly) {
  const FormatCase c = GetParam();
  const SampleConverter converter = converterFor(c.format);
  ASSERT_EQ(converter.bytesPerSample, c.bytes);
  // One integer step when full scale is 2^(bits-1): 16 bits give 2^-15. Float has no such step, so
  // a small value stands in for it.
  const double step = c.bits ? std::ldexp(1.0, 1 - c.bits) : 1e-7;
  // Zero, the smallest steps of both signs and both ends of the scale. With 32 bits the step is
  // 2^-31, too fine for a float near 1, so float(1.0 - step) is 1.0f itself and must still read
  // back as 1.0f.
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

// The expected integers are compared directly, since a read back through toFloat could hide a
// wrapped or off-by-one limit.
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
  // The range is lopsided: 16 bits reach from -32768 to 32767, so 1.0f, which would scale to
  // 32768, must land on 32767 while -1.0f fits exactly. The shift needs a nonzero c.bits, which is
  // why float32 stays out of this suite.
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
  // Multiples of 1/8, which each tested format holds exactly, so the comparison at the end needs
  // no tolerance.
  const std::vector<float> channel = {0.5f, -0.25f, 0.125f, -0.5f, 0.75f};
  // The filler marks untouched bytes: a write outside the middle channel shows up as a changed
  // 0xA5.
  std::vector<unsigned char> interleaved(kChannels * kFrames * c.bytes, 0xA5);
  // The middle channel of three.
  converter.fromFloat(channel.data(), interleaved.data() + c.bytes, kChannels,
                      kFrames);
  // Channel ch of frame f starts at (f * 3 + ch) * bytes; for s16, channel 2 of frame 1 starts at
  // byte 10.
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

// Deriving from the other fixture does not bring its tests along; these values run just the tests
// declared for IntegerConvertersTest.
INSTANTIATE_TEST_SUITE_P(
    Formats, IntegerConvertersTest,
    ::testing::Values(FormatCase{HardwareFormat::s32, 4, 32},
                      FormatCase{HardwareFormat::s24in32, 4, 24},
                      FormatCase{HardwareFormat::s24packed, 3, 24},
                      FormatCase{HardwareFormat::s16, 2, 16}));

// 0.5 of 2^23 is 0x400000, so 0x40 comes last of the three value bytes, and the padded form adds a
// zero after it.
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
  // The low three bytes make 0xC00000, which is -4194304 as a signed 24-bit number, and dividing
  // by 2^23 gives -0.5. Including 0x5A would make the value positive.
  float value = 0;
  converterFor(HardwareFormat::s24in32).toFloat(padded, 1, &value, 1);
  EXPECT_EQ(value, -0.5f);
}

// Every layout an ASIO driver may name, both byte orders.
struct LayoutCase {
  SampleLayout layout;
  // 0.5 as its bytes in memory.
  std::vector<int> half;
};

void PrintTo(const LayoutCase &c, std::ostream *os) {
  *os << (c.layout.floating ? "float" : "int") << c.layout.bytes * 8 << "/"
      << c.layout.bits
      << (c.layout.order == ByteOrder::big ? " big-endian" : " little-endian");
}

class LayoutConvertersTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutConvertersTest, HalfScaleHasItsBytesAndEveryStepComesBack) {
  const LayoutCase c = GetParam();
  // Stops here for an unknown layout, whose converter may hold a null fromFloat.
  ASSERT_TRUE(isKnownLayout(c.layout));
  const SampleConverter converter = converterFor(c.layout);
  ASSERT_EQ(converter.bytesPerSample, c.layout.bytes);
  const float half = 0.5f;
  std::vector<unsigned char> bytes(c.layout.bytes);
  converter.fromFloat(&half, bytes.data(), 1, 1);
  EXPECT_EQ(std::vector<int>(bytes.begin(), bytes.end()), c.half);
  // The smallest step of the layout (or of float32), both signs, and the
  // ends of the scale, come back exactly.
  const int bits = c.layout.floating ? 24 : c.layout.bits;
  // For 16 bits this is 2^-15. Floating layouts use 24, the precision of a float, because even the
  // 64-bit one is fed from floats and read back into them.
  const float step = std::ldexp(1.0f, -(bits - 1));
  const std::vector<float> values = {0.0f,  step,        -step, 0.25f - step,
                                     -1.0f, 1.0f - step, -0.5f};
  std::vector<unsigned char> stored(values.size() * c.layout.bytes);
  converter.fromFloat(values.data(), stored.data(), 1, values.size());
  std::vector<float> back(values.size());
  converter.toFloat(stored.data(), 1, back.data(), values.size());
  EXPECT_EQ(back, values);
}

// The layout fields are the floating flag, bytes per slot, significant bits and byte order.
// Integers narrower than their slot sit in its low bits: 0.5 in 18 bits is 2^16, or 0x00010000, so
// the 1 is the third byte in little-endian order and the second in big-endian.
INSTANTIATE_TEST_SUITE_P(
    AsioLayouts, LayoutConvertersTest,
    ::testing::Values(
        LayoutCase{{false, 2, 16, ByteOrder::little}, {0x00, 0x40}},
        LayoutCase{{false, 2, 16, ByteOrder::big}, {0x40, 0x00}},
        LayoutCase{{false, 3, 24, ByteOrder::little}, {0, 0, 0x40}},
        LayoutCase{{false, 3, 24, ByteOrder::big}, {0x40, 0, 0}},
        LayoutCase{{false, 4, 32, ByteOrder::little}, {0, 0, 0, 0x40}},
        LayoutCase{{false, 4, 32, ByteOrder::big}, {0x40, 0, 0, 0}},
        LayoutCase{{true, 4, 32, ByteOrder::little}, {0, 0, 0, 0x3f}},
        LayoutCase{{true, 4, 32, ByteOrder::big}, {0x3f, 0, 0, 0}},
        LayoutCase{{true, 8, 64, ByteOrder::little},
                   {0, 0, 0, 0, 0, 0, 0xe0, 0x3f}},
        LayoutCase{{true, 8, 64, ByteOrder::big},
                   {0x3f, 0xe0, 0, 0, 0, 0, 0, 0}},
        LayoutCase{{false, 4, 16, ByteOrder::little}, {0x00, 0x40, 0, 0}},
        LayoutCase{{false, 4, 16, ByteOrder::big}, {0, 0, 0x40, 0x00}},
        LayoutCase{{false, 4, 18, ByteOrder::little}, {0x00, 0x00, 0x01, 0}},
        LayoutCase{{false, 4, 18, ByteOrder::big}, {0, 0x01, 0x00, 0x00}},
        LayoutCase{{false, 4, 20, ByteOrder::little}, {0x00, 0x00, 0x04, 0}},
        LayoutCase{{false, 4, 20, ByteOrder::big}, {0, 0x04, 0x00, 0x00}},
        LayoutCase{{false, 4, 24, ByteOrder::little}, {0, 0, 0x40, 0}},
        LayoutCase{{false, 4, 24, ByteOrder::big}, {0, 0x40, 0, 0}}));

// -0.5 in 18 bits is -65536, which sign-extends to 0xFFFF0000 across the 32-bit slot.
TEST(SampleConverters, RightAlignedSamplesAreSignExtendedAndReadFromTheirBits) {
  const float minusHalf = -0.5f;
  unsigned char big18[4] = {};
  converterFor(SampleLayout{false, 4, 18, ByteOrder::big})
      .fromFloat(&minusHalf, big18, 1, 1);
  EXPECT_EQ(std::vector<int>(big18, big18 + 4),
            (std::vector<int>{0xff, 0xff, 0x00, 0x00}));
  // Junk above the 16 significant bits is padding.
  const unsigned char little16[4] = {0x00, 0xC0, 0x5A, 0x11};
  // The low 16 bits are 0xC000, or -16384, and dividing by 32768 gives -0.5 only if the upper two
  // bytes are ignored.
  float value = 0;
  converterFor(SampleLayout{false, 4, 16, ByteOrder::little})
      .toFloat(little16, 1, &value, 1);
  EXPECT_EQ(value, -0.5f);
}

// Width, slot size and kind must match together: 4 bytes are fine for 16 bits but not for 12. A
// lookup with an unknown layout still returns a converter, so a caller has to check the layout or
// the pointer before converting.
TEST(SampleConverters, UnknownLayoutsAreRefused) {
  EXPECT_FALSE(isKnownLayout({false, 4, 12, ByteOrder::little}));
  EXPECT_FALSE(isKnownLayout({true, 2, 16, ByteOrder::little}));
  EXPECT_FALSE(isKnownLayout({false, 8, 64, ByteOrder::big}));
  EXPECT_EQ(converterFor(SampleLayout{false, 5, 40}).fromFloat, nullptr);
}

}  // namespace
}  // namespace quorvel::bassasio
