// The round trip of loops whose clocks drift apart, and of loops longer
// than the tones' range: the figure for the instant it names, the drift,
// and loops up to ten seconds long as precise as short ones.
#include <gtest/gtest.h>

#include <cmath>

#include "LoopSimulation.h"

namespace measure_test {
namespace {

using quorvel::measure::RoundTripStatus;

constexpr std::uint64_t kTwoSeconds = 2 * 48000;

struct DriftCase {
  double ppm;
  double noiseDb;  // below -100: none
};

// A drift up to 100 ppm either way, clean and with noise: the figure is
// the delay at the input frame it says it holds for, and the drift is the
// loop's, within 0.25 ppm on a clean loop (the first figure's stretch is a
// twelfth of a second).
TEST(RoundTripDrift, TheFigureHoldsForItsInstantAndTheDriftIsTheLoops) {
  for (const DriftCase c :
       {DriftCase{20, -200}, DriftCase{-20, -200}, DriftCase{100, -200},
        DriftCase{-100, -200}, DriftCase{3, -200}, DriftCase{100, -60},
        DriftCase{-100, -60}}) {
    SCOPED_TRACE(testing::Message() << c.ppm << " ppm, " << c.noiseDb);
    const double perSecond = c.ppm * 1e-6 * kRate;
    const LoopRun run = runLoop(
        {.delayFrames = 356.25,
         .noiseRms = c.noiseDb > -100 ? std::pow(10, c.noiseDb / 20) : 0.0,
         .driftPerSecond = perSecond},
        256, kTwoSeconds);
    ASSERT_NE(run.okAtFrame, 0u) << toString(run.last.status);
    const auto& r = run.firstOk;
    EXPECT_GT(r.atFrame, 1023.0 + 356);
    EXPECT_LE(r.atFrame, double(run.okAtFrame));
    EXPECT_NEAR(r.frames, 356.25 + perSecond * r.atFrame / kRate,
                c.noiseDb > -100 ? 0.005 : 0.001);
    EXPECT_NEAR(r.drift * 1e6, c.ppm, c.noiseDb > -100 ? 2.0 : 0.25);
  }
}

struct LongCase {
  double delay;
  std::size_t longest;
  RoundTripStatus status;
};

// Loops beyond the tones' range of 65,536 frames, up to ten seconds: as
// precise as short ones where the probe waits that long; past its longest,
// no figure, and the status says why.
TEST(RoundTripDrift, LongLoopsUpToTenSecondsAreMeasured) {
  constexpr std::size_t kTenSeconds = 480000;
  constexpr std::size_t kLongest = 528000;
  for (const LongCase c :
       {LongCase{65536 + 12.37, kLongest, RoundTripStatus::ok},
        LongCase{100000, kLongest, RoundTripStatus::ok},
        LongCase{131072.5, kLongest, RoundTripStatus::ok},
        LongCase{kTenSeconds, kLongest, RoundTripStatus::ok},
        LongCase{kTenSeconds + 0.75, kLongest, RoundTripStatus::ok},
        LongCase{540000, kLongest, RoundTripStatus::tooLong},
        // Waiting only for the tones' range, as a cable map does.
        LongCase{100000, 0, RoundTripStatus::unstable}}) {
    SCOPED_TRACE(testing::Message()
                 << c.delay << " frames, longest " << c.longest);
    const LoopRun run =
        runLoop({.delayFrames = c.delay}, 256,
                std::uint64_t(c.delay) + kTwoSeconds, 1, c.longest);
    if (c.status != RoundTripStatus::ok) {
      EXPECT_EQ(run.okAtFrame, 0u);
      EXPECT_EQ(run.last.status, c.status) << toString(run.last.status);
      continue;
    }
    ASSERT_NE(run.okAtFrame, 0u) << toString(run.last.status);
    EXPECT_NEAR(run.firstOk.frames, c.delay, 0.001);
    EXPECT_NEAR(double(run.firstOk.crossCheck.delayFrames), c.delay, 1.0);
    // Within a tenth of a second of the tones' return, as a short loop.
    EXPECT_LE(double(run.okAtFrame), c.delay + 0.12 * kRate);
  }
}

// A loop whose input stays silent waits the longest delay asked for
// before it says no signal; never sooner.
TEST(RoundTripDrift, SilenceIsNoSignalOnlyAfterTheLongestLoop) {
  const LoopRun run = runLoop({.delayFrames = 100, .gain = 0.0}, 1024,
                              528000 + kTwoSeconds / 2, 1, 528000);
  EXPECT_EQ(run.last.status, RoundTripStatus::noSignal);
  quorvel::measure::RoundTripProbe probe;
  ASSERT_TRUE(probe.prepare(kRate, 528000));
  std::vector<float> silence(1024, 0.0f);
  for (int i = 0; i < 500; ++i) probe.analyse(silence.data(), silence.size());
  EXPECT_EQ(probe.result().status, RoundTripStatus::notSettled);
}

}  // namespace
}  // namespace measure_test
