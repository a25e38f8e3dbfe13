// The delay from exact phases, over the whole range and both polarities,
// and the signed extra latency.
#include <gtest/gtest.h>

#include <cmath>

#include "DelayResolver.h"
#include "ExtraLatency.h"

namespace measure_test {
namespace {

using namespace quorvel::measure;

std::array<double, kTones> phasesOf(double delay, bool inverted) {
  std::array<double, kTones> phases{};
  for (int tone = 0; tone < kTones; ++tone) {
    double cycles = double(kToneSteps[tone]) * delay / kUnambiguousFrames +
                    (inverted ? 0.5 : 0.0);
    phases[tone] = cycles - std::floor(cycles);
  }
  return phases;
}

TEST(DelayResolver, EveryDelayInTheRangeResolvesExactly) {
  // Steps that visit every digit pattern's neighbourhood and fractions.
  for (double delay = 0; delay < kUnambiguousFrames - 1; delay += 7.3125) {
    for (bool inverted : {false, true}) {
      const Resolution r = resolveEitherPolarity(phasesOf(delay, inverted));
      ASSERT_NEAR(r.delayFrames, delay, 1e-6) << delay << " " << inverted;
      ASSERT_LT(r.residual, 1e-6);
      ASSERT_EQ(r.inverted, inverted) << delay;
    }
  }
}

TEST(DelayResolver, JustBelowZeroIsANegativeFraction) {
  const Resolution r = resolveDelay(phasesOf(-0.01, false), false);
  EXPECT_NEAR(r.delayFrames, -0.01, 1e-9);
}

TEST(DelayResolver, InvertedPhasesReadUprightDoNotFit) {
  // The retry exists because the upright reading of an inverted loop is
  // off by half a digit somewhere.
  const Resolution r = resolveDelay(phasesOf(1234.5, true), false);
  EXPECT_GT(r.residual, kRetryInvertedResidual);
}

TEST(DelayResolver, PhasesOfNoDelayAtAllHaveALargeResidual) {
  std::array<double, kTones> phases{};
  for (int tone = 0; tone < kTones; ++tone) phases[tone] = 0.37 * tone;
  for (double& p : phases) p -= std::floor(p);
  EXPECT_GT(resolveEitherPolarity(phases).residual, kResolvedResidual);
}

TEST(ExtraLatency, IsSignedAndInMilliseconds) {
  const ExtraLatency more = extraLatency(1100.5, 512, 512, 48000);
  EXPECT_DOUBLE_EQ(more.frames, 76.5);
  EXPECT_DOUBLE_EQ(more.ms, 76.5 / 48.0);
  // A driver that reports more than the loop takes: negative, no wrap.
  const ExtraLatency less = extraLatency(900, 512, 512, 48000);
  EXPECT_DOUBLE_EQ(less.frames, -124.0);
  EXPECT_LT(less.ms, 0.0);
  EXPECT_EQ(extraLatency(100, 0, 0, 0).ms, 0.0);
}

}  // namespace
}  // namespace measure_test
