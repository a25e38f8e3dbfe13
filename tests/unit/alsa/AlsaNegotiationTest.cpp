/*
 * Checks the choices made when a device is opened: sample format, period sizes, channel count and
 * channel names. No PCM is needed, because each case passes in plain ranges and lists, and a
 * predicate answers for what the device accepts. Formats and period sizes run as tables through
 * parameterised tests, so a new case is one more row; the rest are direct comparisons.
 */
#include <gtest/gtest.h>

#include <set>

#include "AlsaNegotiation.h"
#include "BufferGrid.h"

namespace quorvel::bassasio::alsa {
namespace {

using F = HardwareFormat;

// An empty `chosen` asks for the automatic choice; an empty `expected` means that no format could
// be agreed on.
struct FormatChoiceCase {
  std::set<F> accepted;
  std::optional<F> chosen;
  std::optional<F> expected;
};

class FormatChoiceTest : public ::testing::TestWithParam<FormatChoiceCase> {};

TEST_P(FormatChoiceTest, TheChosenFormatWhereTakenElseTheBestTaken) {
  const FormatChoiceCase c = GetParam();
  EXPECT_EQ(
      chooseFormat(c.chosen, [&](F f) { return c.accepted.count(f) > 0; }),
      c.expected);
}

// The first five rows take away the best remaining format one at a time, which pins the whole
// order: float32, s32, s24in32, s24packed, s16. The row with s16 chosen shows that a choice the
// device takes beats a better format.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatChoiceTest,
    ::testing::Values(
        FormatChoiceCase{{F::s16, F::s32, F::float32}, {}, F::float32},
        FormatChoiceCase{{F::s16, F::s32}, {}, F::s32},
        FormatChoiceCase{{F::s16, F::s24packed, F::s24in32}, {}, F::s24in32},
        FormatChoiceCase{{F::s16, F::s24packed}, {}, F::s24packed},
        FormatChoiceCase{{F::s16}, {}, F::s16},
        FormatChoiceCase{{}, {}, std::nullopt},
        FormatChoiceCase{{F::s16, F::float32}, F::s16, F::s16},
        // A choice the device does not take falls back to automatic.
        FormatChoiceCase{{F::s16, F::s32}, F::float32, F::s32}));

// "auto" and an unknown name such as "U8" both give nullopt, so a caller that must refuse unknown
// names has to tell the two apart itself.
TEST(FormatNames, AlsaNamesOrAutomatic) {
  EXPECT_EQ(formatFromName("S24_3LE"), F::s24packed);
  EXPECT_EQ(formatFromName("S24_LE"), F::s24in32);
  EXPECT_EQ(formatFromName("auto"), std::nullopt);
  EXPECT_EQ(formatFromName("U8"), std::nullopt);
}

// `wanted` may lie outside the range or off the device's grid. `accepts` plays the device, and the
// test also uses it to check the sizes offered.
struct PeriodCase {
  const char *what;
  int minimum, maximum, wanted;
  PeriodTest accepts;
  BufferSizes expected;
};

// GoogleTest finds this by argument-dependent lookup and names a failing row by its text instead
// of dumping the struct's bytes.
void PrintTo(const PeriodCase &c, std::ostream *os) { *os << c.what; }

class PeriodSizesTest : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodSizesTest, OfferedSizesFollowTheConstraints) {
  const PeriodCase c = GetParam();
  const BufferSizes sizes =
      offeredPeriodSizes(c.minimum, c.maximum, c.wanted, c.accepts);
  EXPECT_EQ(sizes.minimum, c.expected.minimum);
  EXPECT_EQ(sizes.maximum, c.expected.maximum);
  EXPECT_EQ(sizes.preferred, c.expected.preferred);
  EXPECT_EQ(sizes.granularity, c.expected.granularity);
  // Every size offered is one the device takes.
  for (int frames = sizes.minimum; frames <= sizes.maximum; ++frames)
    if (offersBufferSize(sizes, frames))
      EXPECT_TRUE(c.accepts(frames)) << frames;
}

// Granularity is the step between sizes, with -1 for powers of two and 0 for a single size. The
// wanted size is rounded down to the grid, not to the nearest size: 1000 among powers of two gives
// 512, though 1024 is closer. It is also held within the range, so 256 becomes 480 where the
// minimum is 480. The maximum shrinks to a size the device takes, as 4097 does to 4096 for even
// sizes.
INSTANTIATE_TEST_SUITE_P(
    Table, PeriodSizesTest,
    ::testing::Values(
        PeriodCase{"any size",
                   16,
                   8192,
                   256,
                   [](int) { return true; },
                   {16, 8192, 256, 1}},
        PeriodCase{"multiples of a server period",
                   256,
                   16384,
                   300,
                   [](int f) { return f % 256 == 0; },
                   {256, 16384, 256, 256}},
        PeriodCase{"even sizes",
                   32,
                   4097,
                   101,
                   [](int f) { return f % 2 == 0; },
                   {32, 4096, 100, 2}},
        PeriodCase{"powers of two",
                   32,
                   6000,
                   1000,
                   [](int f) { return (f & (f - 1)) == 0; },
                   {32, 4096, 512, -1}},
        PeriodCase{"one size",
                   480,
                   480,
                   256,
                   [](int f) { return f == 480; },
                   {480, 480, 480, 0}},
        PeriodCase{"a range that takes only its minimum",
                   480,
                   960,
                   512,
                   [](int f) { return f == 480; },
                   {480, 480, 480, 0}},
        PeriodCase{"wanted beyond the maximum",
                   64,
                   1024,
                   100000,
                   [](int f) { return f % 64 == 0; },
                   {64, 1024, 1024, 64}},
        PeriodCase{
            "no range", 0, 0, 256, [](int) { return true; }, {0, 0, 0, 0}}));

// A range up to 18 is taken as real channels and used in full, while one up to 10000 gives two.
// Where two is below the minimum, as in 6 to 10000, the minimum is used.
TEST(ChannelCount, FixedOrSmallRangesInFullTwoFromAConverter) {
  EXPECT_EQ(channelsFromRange(2, 2), 2);
  EXPECT_EQ(channelsFromRange(1, 18), 18);
  EXPECT_EQ(channelsFromRange(1, 10000), 2);
  EXPECT_EQ(channelsFromRange(6, 10000), 6);
}

// One empty name, or a map shorter than the channel count, discards the whole map, so that names
// and numbers never mix. Numbers start at 1 although channels are indexed from 0.
TEST(ChannelNames, FromTheChannelMapWhenItNamesEveryChannel) {
  EXPECT_EQ(channelNames(Direction::output, 2, {"FL", "FR"}),
            (std::vector<std::string>{"FL", "FR"}));
  EXPECT_EQ(channelNames(Direction::output, 2, {"FL", ""}),
            (std::vector<std::string>{"Playback 1", "Playback 2"}));
  EXPECT_EQ(channelNames(Direction::input, 3, {"FL", "FR"}),
            (std::vector<std::string>{"Capture 1", "Capture 2", "Capture 3"}));
}

}  // namespace
}  // namespace quorvel::bassasio::alsa
