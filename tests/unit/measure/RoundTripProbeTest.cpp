// The round trip measured on synthetic loops whose delay is known exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "LoopSimulation.h"

namespace measure_test {
namespace {

using quorvel::measure::Polarity;
using quorvel::measure::RoundTripStatus;

constexpr std::uint64_t kTwoSeconds = 96000;
constexpr std::uint64_t kThreeSeconds = 144000;

class ExactDelay
    : public testing::TestWithParam<std::tuple<double, std::size_t>> {};

TEST_P(ExactDelay, MeasuredWithinAThousandthOfAFrameInTwoSeconds) {
  const auto [delay, block] = GetParam();
  const LoopRun run = runLoop({.delayFrames = delay}, block, kTwoSeconds);
  ASSERT_NE(run.okAtFrame, 0u) << toString(run.last.status);
  EXPECT_LE(run.okAtFrame, kTwoSeconds);
  ASSERT_TRUE(run.firstOk.hasFigure);
  EXPECT_NEAR(run.firstOk.frames, delay, 0.001);
  EXPECT_NEAR(run.firstOk.ms, delay / 48.0, 0.001 / 48.0);
  EXPECT_EQ(run.firstOk.polarity, Polarity::upright);
  EXPECT_LT(run.firstOk.residual, 0.05);
  EXPECT_NEAR(run.firstOk.fineLevel, 0.2, 0.002);
  EXPECT_TRUE(run.firstOk.crossCheck.done);
  EXPECT_LE(std::fabs(double(run.firstOk.crossCheck.delayFrames) - delay), 1.0);
  EXPECT_GE(run.firstOk.crossCheck.confidence, 10.0);
  // And it stays there.
  EXPECT_EQ(run.last.status, RoundTripStatus::ok);
  EXPECT_NEAR(run.last.frames, delay, 0.001);
}

INSTANTIATE_TEST_SUITE_P(
    DelaysAndBlocks, ExactDelay,
    testing::Combine(testing::Values(0.0, 12.37, 1000.5, 40000.25),
                     testing::Values(std::size_t(32), std::size_t(256),
                                     std::size_t(2048))));

TEST(RoundTripProbe, EveryBlockSizeGivesTheSameFigure) {
  // A whole number of the largest blocks, so every run ends on one frame.
  constexpr std::uint64_t kFrames = 48 * 2048;
  const LoopRun small = runLoop({.delayFrames = 12.37}, 32, kFrames);
  const LoopRun medium = runLoop({.delayFrames = 12.37}, 256, kFrames);
  const LoopRun large = runLoop({.delayFrames = 12.37}, 2048, kFrames);
  ASSERT_EQ(small.last.status, RoundTripStatus::ok);
  // The same frames, evaluated at the same frames: the same bits.
  EXPECT_EQ(small.last.frames, medium.last.frames);
  EXPECT_EQ(small.last.frames, large.last.frames);
  // Ok from the same frame on, seen at the end of the block holding it.
  EXPECT_GE(large.okAtFrame, small.okAtFrame);
  EXPECT_LT(large.okAtFrame - small.okAtFrame, 2048u);
  EXPECT_EQ(small.last.framesAnalysed, large.last.framesAnalysed);
}

TEST(RoundTripProbe, InvertedLoopIsAFigureWithItsPolarity) {
  for (double delay : {12.37, 40000.25}) {
    const LoopRun run =
        runLoop({.delayFrames = delay, .gain = -1.0}, 256, kTwoSeconds);
    ASSERT_NE(run.okAtFrame, 0u) << delay << ": " << toString(run.last.status);
    EXPECT_NEAR(run.firstOk.frames, delay, 0.001);
    EXPECT_EQ(run.firstOk.polarity, Polarity::inverted);
    EXPECT_EQ(run.firstOk.crossCheck.polarity, Polarity::inverted);
  }
}

TEST(RoundTripProbe, NoiseAtMinus60dBFSStaysWithinAHundredthOfAFrame) {
  const double rms = std::pow(10.0, -60.0 / 20.0);
  for (double delay : {12.37, 40000.25}) {
    const LoopRun run =
        runLoop({.delayFrames = delay, .noiseRms = rms}, 256, kThreeSeconds);
    ASSERT_NE(run.okAtFrame, 0u) << delay << ": " << toString(run.last.status);
    EXPECT_LE(run.okAtFrame, kTwoSeconds);
    EXPECT_NEAR(run.firstOk.frames, delay, 0.01);
    EXPECT_NEAR(run.last.frames, delay, 0.01);
  }
}

// Converter filters, analog EQ, a speaker and a microphone low-pass the
// loop: the figure is the delay at the fine tone's frequency, and the
// burst's peak, a little earlier, is shown beside it.
TEST(RoundTripProbe, LowPassedLoopGivesThePhaseDelayAndTheBurstBesideIt) {
  for (double cutoff : {12000.0, 6000.0, 4000.0, 3000.0}) {
    SCOPED_TRACE(testing::Message() << cutoff << " Hz");
    const double phaseDelay = 356.0 + lowPassPhaseDelay(cutoff);
    const LoopRun run =
        runLoop({.delayFrames = 356, .lowPassHz = cutoff}, 256, kTwoSeconds);
    ASSERT_NE(run.okAtFrame, 0u) << toString(run.last.status);
    EXPECT_NEAR(run.firstOk.frames, phaseDelay, 0.001);
    EXPECT_NEAR(double(run.firstOk.crossCheck.delayFrames), 356.0, 1.0);
    EXPECT_EQ(run.firstOk.burstDiffers(), phaseDelay - 356.0 > 1.0);
  }
}

// Down to -60 dB (and a little beyond) at the same precision; below that
// no figure, with the level the tone came back at.
TEST(RoundTripProbe, QuietLoopsAreMeasuredDownToMinus60dB) {
  struct Case {
    double gainDb;
    bool figure;
  };
  for (const Case c : {Case{-40, true}, Case{-50, true}, Case{-60, true},
                       Case{-64, true}, Case{-70, false}, Case{-90, false}}) {
    SCOPED_TRACE(testing::Message() << c.gainDb << " dB");
    const double gain = std::pow(10.0, c.gainDb / 20.0);
    const LoopRun run =
        runLoop({.delayFrames = 1000.5, .gain = gain}, 256, kThreeSeconds);
    EXPECT_NEAR(run.last.fineLevel, 0.2 * gain, 0.002 * gain);
    if (c.figure) {
      ASSERT_NE(run.okAtFrame, 0u) << toString(run.last.status);
      EXPECT_NEAR(run.firstOk.frames, 1000.5, 0.001);
    } else {
      EXPECT_EQ(run.okAtFrame, 0u);
      EXPECT_EQ(run.last.status, RoundTripStatus::noSignal);
    }
  }
}

// Quicker than jack_delay (its first figure 0.28 to 0.36 s after it
// starts), counted in frames of audio after the loop's own delay: a clean
// loop's figure needs the burst and a tenth of a second of tones; a noisy
// one's stretch grows, to 0.3 s at most.
TEST(RoundTripProbe, FigureComesWithinATenthOfASecondOfTonesOnACleanLoop) {
  struct Case {
    double noiseDb;
    double offset;  // an offset is no noise: no longer a wait
    double seconds;
  };
  for (const Case c : {Case{-200, 0, 0.12}, Case{-200, 0.01, 0.12},
                       Case{-60, 0, 0.12}, Case{-50, 0, 0.35}}) {
    for (double delay : {0.0, 12.37, 356.0, 1000.5, 60256.0}) {
      SCOPED_TRACE(testing::Message() << c.noiseDb << " dBFS, offset "
                                      << c.offset << ", delay " << delay);
      const LoopRun run = runLoop(
          {.delayFrames = delay,
           .noiseRms = c.noiseDb > -100 ? std::pow(10, c.noiseDb / 20) : 0.0,
           .offset = c.offset},
          256, std::uint64_t(delay) + kTwoSeconds);
      ASSERT_NE(run.okAtFrame, 0u) << toString(run.last.status);
      EXPECT_LE(double(run.okAtFrame), c.seconds * kRate + delay);
      EXPECT_NEAR(run.firstOk.frames, delay, c.noiseDb > -100 ? 0.005 : 0.001);
    }
  }
}

// Five runs agree within a thousandth of a frame on a clean loop and two
// thousandths with noise at -50 dBFS.
TEST(RoundTripProbe, FiveRunsSpreadWithinTheirBound) {
  for (const auto [noiseDb, spread] :
       {std::pair{-200.0, 0.001}, std::pair{-50.0, 0.002}}) {
    double low = 1e9, high = -1e9;
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
      const LoopRun run = runLoop(
          {.delayFrames = 356.37,
           .noiseRms = noiseDb > -100 ? std::pow(10.0, noiseDb / 20) : 0.0},
          256, kTwoSeconds, seed);
      ASSERT_NE(run.okAtFrame, 0u) << noiseDb << " dBFS, seed " << seed;
      low = std::min(low, run.firstOk.frames);
      high = std::max(high, run.firstOk.frames);
    }
    EXPECT_LE(high - low, spread) << noiseDb << " dBFS";
    EXPECT_NEAR((high + low) / 2, 356.37, spread) << noiseDb << " dBFS";
  }
}

TEST(RoundTripProbe, SilenceIsNoSignalAndNoFigure) {
  const LoopRun run = runLoop({.gain = 0.0}, 256, kThreeSeconds);
  EXPECT_EQ(run.okAtFrame, 0u);
  EXPECT_EQ(run.last.status, RoundTripStatus::noSignal);
  EXPECT_FALSE(run.last.hasFigure);
  EXPECT_EQ(run.last.polarity, Polarity::unknown);
  EXPECT_LT(run.last.crossCheck.confidence, 4.0);
}

TEST(RoundTripProbe, PeakAboveMinus3dBFSIsTooLoud) {
  // The tones peak near 0.27; three times that is about -1.8 dBFS.
  const LoopRun run =
      runLoop({.delayFrames = 100, .gain = 3.0}, 256, kTwoSeconds);
  EXPECT_EQ(run.okAtFrame, 0u);
  EXPECT_EQ(run.last.status, RoundTripStatus::tooLoud);
  EXPECT_GT(run.last.inputPeak, 0.7071);
  EXPECT_FALSE(run.last.hasFigure);
}

TEST(RoundTripProbe, JustBelowMinus3dBFSIsMeasured) {
  // 2.5 times: about -3.4 dBFS.
  const LoopRun run =
      runLoop({.delayFrames = 100, .gain = 2.5}, 256, kTwoSeconds);
  ASSERT_NE(run.okAtFrame, 0u) << toString(run.last.status);
  EXPECT_NEAR(run.firstOk.frames, 100.0, 0.001);
}

TEST(RoundTripProbe, BurstThatDisagreesWithTheTonesIsUnstable) {
  const LoopRun run = runLoop({.delayFrames = 500.25, .burstDelayFrames = 530},
                              256, kTwoSeconds);
  EXPECT_EQ(run.okAtFrame, 0u);
  EXPECT_EQ(run.last.status, RoundTripStatus::unstable);
  EXPECT_FALSE(run.last.hasFigure);
  EXPECT_EQ(run.last.crossCheck.delayFrames, 530);
}

TEST(RoundTripProbe, DelayBeyondTheRangeIsNoFigure) {
  // The tones alias it to 70,000 - 65,536 frames; the burst comes back too
  // late to be seen and so confirms nothing.
  const LoopRun run = runLoop({.delayFrames = 70000}, 256, 2 * kTwoSeconds);
  EXPECT_EQ(run.okAtFrame, 0u);
  EXPECT_EQ(run.last.status, RoundTripStatus::unstable);
  EXPECT_FALSE(run.last.hasFigure);
}

TEST(RoundTripProbe, DelayThatKeepsMovingIsUnstable) {
  const LoopRun run =
      runLoop({.delayFrames = 300, .wobbleFrames = 0.5, .wobbleHz = 3.0}, 256,
              2 * kTwoSeconds);
  EXPECT_EQ(run.okAtFrame, 0u);
  EXPECT_EQ(run.last.status, RoundTripStatus::unstable);
  EXPECT_FALSE(run.last.hasFigure);
}

// The delay grows by half a frame while the first stretch records: its two
// halves disagree, so the figure is the delay after the jump, once the
// filters hold it, never a blend of the two.
TEST(RoundTripProbe, DelayThatJumpsMidStretchGivesTheNewDelay) {
  constexpr std::int64_t kMidStretch = 1023 + 300 + 64 + 3000;
  const LoopRun run = runLoop(
      {.delayFrames = 300, .jumpAtFrame = kMidStretch, .jumpFrames = 0.5}, 256,
      kTwoSeconds);
  ASSERT_NE(run.okAtFrame, 0u) << toString(run.last.status);
  EXPECT_NEAR(run.firstOk.frames, 300.5, 0.001);
}

TEST(RoundTripProbe, LoopThatGoesSilentDropsItsFigure) {
  quorvel::measure::RoundTripProbe probe;
  ASSERT_TRUE(probe.prepare(kRate));
  const Loop loop{.delayFrames = 2000.75};
  std::vector<float> out(256), in(256);
  std::int64_t frame = 0;
  auto feed = [&](std::uint64_t frames, bool cut) {
    for (std::uint64_t done = 0; done < frames; done += in.size()) {
      for (float& sample : in)
        sample = cut ? 0.0f : float(received(loop, frame)), ++frame;
      probe.analyse(in.data(), in.size());
      probe.generate(out.data(), out.size());
    }
  };
  feed(kTwoSeconds, false);
  ASSERT_EQ(probe.result().status, RoundTripStatus::ok);
  feed(kTwoSeconds, true);
  const auto result = probe.result();
  EXPECT_EQ(result.status, RoundTripStatus::noSignal);
  EXPECT_FALSE(result.hasFigure);
  EXPECT_EQ(result.frames, 0.0);
}

TEST(RoundTripProbe, RejectsARateThatIsNotPositive) {
  quorvel::measure::RoundTripProbe probe;
  EXPECT_FALSE(probe.prepare(0.0));
  EXPECT_FALSE(probe.prepare(-48000.0));
  EXPECT_FALSE(probe.prepare(std::nan("")));
  EXPECT_TRUE(probe.prepare(44100.0));
}

TEST(RoundTripProbe, UnpreparedPlaysSilenceAndMeasuresNothing) {
  for (bool failedPrepare : {false, true}) {
    quorvel::measure::RoundTripProbe probe;
    if (failedPrepare) {
      EXPECT_FALSE(probe.prepare(-1.0));
    }
    std::vector<float> block(1024, 0.5f);
    for (int i = 0; i < 100; ++i) {
      probe.generate(block.data(), block.size());
      probe.analyse(block.data(), block.size());
    }
    EXPECT_EQ(block, std::vector<float>(1024, 0.0f));
    const auto result = probe.result();
    EXPECT_EQ(result.status, RoundTripStatus::notSettled);
    EXPECT_EQ(result.framesAnalysed, 0u);
    EXPECT_FALSE(result.hasFigure);
  }
}

TEST(RoundTripProbe, FortyFourPointOneKilohertzMeasuresAsWell) {
  // The tones scale with the rate; only the milliseconds change.
  quorvel::measure::RoundTripProbe probe;
  ASSERT_TRUE(probe.prepare(44100.0));
  const Loop loop{.delayFrames = 777.77};
  std::vector<float> out(512), in(512);
  std::int64_t frame = 0;
  for (int block = 0; block < 200; ++block) {
    for (float& sample : in) sample = float(received(loop, frame++));
    probe.analyse(in.data(), in.size());
    probe.generate(out.data(), out.size());
  }
  const auto result = probe.result();
  ASSERT_EQ(result.status, RoundTripStatus::ok);
  EXPECT_NEAR(result.frames, 777.77, 0.001);
  EXPECT_NEAR(result.ms, 777.77 / 44.1, 0.001);
}

}  // namespace
}  // namespace measure_test
