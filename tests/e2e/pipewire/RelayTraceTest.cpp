// The comparison the PipeWire tests rely on sees each kind of fault.
#include <gtest/gtest.h>

#include <functional>

#include "JackTestClients.h"
#include "RelayTrace.h"

namespace quorvel::testing {
namespace {

// The expected counts rest on this length: a frame dropped for good at 6000 leaves 8192 - 6000 =
// 2192 disturbed.
constexpr long kFrames = 8192;
constexpr long kSearch = 2048;

std::vector<float> reference(int channel = 0) {
  std::vector<float> samples(kFrames);
  for (long f = 0; f < kFrames; ++f)
    samples[std::size_t(f)] = countingSignal(channel, f);
  return samples;
}

// A relayed recording: frame i carries reference frame source(i), or
// silence where source(i) < 0.
std::vector<float> relayed(const std::function<long(long)> &source) {
  std::vector<float> samples(kFrames);
  for (long i = 0; i < kFrames; ++i) {
    const long s = source(i);
    // The source may lie past the reference's end: one_quantum_early asks for frames up to 8191 +
    // 256 = 8447. Computing the signal here, not indexing reference(), keeps those frames
    // sounding.
    samples[std::size_t(i)] = s < 0 ? 0.f : countingSignal(0, s);
  }
  return samples;
}

struct Case {
  const char *name;
  std::function<long(long)> source;
  // Filled by position in the table, so the values follow the order of RelayTrace's fields.
  RelayTrace expected;
};

class RelayTraceTest : public ::testing::TestWithParam<Case> {};

TEST_P(RelayTraceTest, SeesWhatTheRelayDid) {
  const RelayTrace trace =
      traceRelay(relayed(GetParam().source), reference(), kSearch);
  const RelayTrace &expected = GetParam().expected;
  EXPECT_EQ(trace.firstSound, expected.firstSound);
  EXPECT_EQ(trace.offset, expected.offset);
  EXPECT_EQ(trace.disturbedFrames, expected.disturbedFrames);
  EXPECT_EQ(trace.disturbances, expected.disturbances);
  EXPECT_EQ(trace.longestDisturbance, expected.longestDisturbance);
  EXPECT_EQ(trace.firstDisturbance, expected.firstDisturbance);
}

// The offset is the one most frames share: with a frame dropped at 6000, 6000 frames match at 0
// and only 2192 at -1, so 0 wins and the rest counts as one disturbance. Silence before the first
// sound is no disturbance: the late case starts at 512 with reference frame 256, giving offset 256
// and none disturbed.
INSTANTIATE_TEST_SUITE_P(
    Faults, RelayTraceTest,
    ::testing::Values(
        Case{"same_cycle", [](long i) { return i; }, {0, 0, 0, 0, 0, -1}},
        // The first 256 frames stand for reference frames before it began.
        Case{"one_quantum_late_after_silence",
             [](long i) { return i < 512 ? -1 : i - 256; },
             {512, 256, 0, 0, 0, -1}},
        Case{"one_quantum_early",
             [](long i) { return i + 256; },
             {0, -256, 0, 0, 0, -1}},
        Case{"a_frame_dropped_for_good",
             [](long i) { return i < 6000 ? i : i + 1; },
             {0, 0, 2192, 1, 2192, 6000}},
        Case{"a_cycle_repeated_once",
             [](long i) { return i >= 3072 && i < 3328 ? i - 256 : i; },
             {0, 0, 256, 1, 256, 3072}},
        Case{"two_silent_cycles",
             [](long i) {
               // Runs of 128 and 256 frames: 384 disturbed in two disturbances, the longest 256,
               // the first at 3000.
               return (i >= 3000 && i < 3128) || (i >= 5000 && i < 5256) ? -1
                                                                         : i;
             },
             {0, 0, 384, 2, 256, 3000}},
        Case{"silent_throughout",
             [](long) { return -1; },
             {-1, 0, 0, 0, 0, -1}}),
    [](const auto &info) { return std::string(info.param.name); });

// The offset goes unchecked, as no shift lines the two channels up.
TEST(RelayTrace, AnotherChannelIsDisturbedThroughout) {
  const RelayTrace trace = traceRelay(reference(1), reference(), kSearch);
  EXPECT_EQ(trace.firstSound, 0);
  EXPECT_EQ(trace.disturbedFrames, kFrames);
  EXPECT_EQ(trace.disturbances, 1);
}

}  // namespace
}  // namespace quorvel::testing
