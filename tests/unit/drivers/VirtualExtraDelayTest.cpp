// The unreported loopback delay: whole frames come back bit-exact, a
// fraction through the fractional delay filter with its phase delay exact
// to a thousandth of a frame below a quarter of the sample rate; a change
// takes effect at the next cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "FractionalDelay.h"
#include "Levels.h"
#include "SineFit.h"
#include "VirtualDeviceHarness.h"

namespace quorvel::bassasio::testing {
namespace {

// Long enough that a few cycles outlast the round trip, short enough that every ramp value in
// these tests stays an exact float.
constexpr int kFrames = 256;
// 768 frames here; the first test checks this sum against the latencies the device gives, and the
// expected delays below build on it.
constexpr int kRoundTrip = 3 * kFrames;  // what the device reports

// A ramp: every sample distinct, so a wrong offset shows.
float ramp(int channel, std::int64_t t) {
  // The channels differ in sign, so a swapped output shows as well. Counting from 1 keeps the
  // first sample apart from the silence before it.
  return (channel == vd::kOut1 ? 1.0f : -1.0f) * float(t + 1);
}

// Samples of `back` that are not the ramp delayed by `delay` from `from` on.
int wrongAfterDelay(const std::vector<float> &back, int channel,
                    std::int64_t delay, std::int64_t from = 0) {
  // Counts instead of asserting per sample, so a wrong offset gives one failure and not thousands.
  int wrong = 0;
  for (std::int64_t t = from; t < std::int64_t(back.size()); ++t) {
    // With a delay of 768, frames 0 to 767 must be exactly zero and frame 768 must hold ramp(0),
    // which is 1 on output 1.
    const float expected = t < delay ? 0.0f : ramp(channel, t - delay);
    if (back[std::size_t(t)] != expected) ++wrong;
  }
  return wrong;
}

TEST(VirtualExtraDelay, WholeFramesComeBackBitExactBeyondTheRoundTrip) {
  // The longest case delays by 768 + 2000 = 2768 frames. The 16 cycles below give 4096, so 1328
  // ramp samples are still compared.
  for (const char *extra : {"0", "1", "1000", "2000"}) {
    SCOPED_TRACE(extra);
    ManualDevice device;
    device.play = ramp;
    device.set("loopback-delay", extra);
    ASSERT_TRUE(device.start(kFrames));
    ASSERT_EQ(device.device.runCycles(16), 16);
    // The device still reports only the round trip.
    EXPECT_EQ(device.device.latency(Direction::input, kFrames) +
                  device.device.latency(Direction::output, kFrames),
              kRoundTrip);
    const std::int64_t delay = kRoundTrip + std::stoi(extra);
    for (int out : {vd::kOut1, vd::kOut2}) {
      // The loopback inputs follow the order of the outputs, so the output's index picks its
      // input.
      const int input = vd::kLoopbackOut1Input + out;
      EXPECT_EQ(wrongAfterDelay(device.handler.recorded[input], out, delay), 0)
          << "output " << out;
    }
  }
}

// The delay stands twice: as the text given to the setting and as the number the expected delay is
// worked out from.
struct FractionCase {
  const char *extra;
  double extraFrames;
  double cyclesPerFrame;  // below a quarter of the rate
};

class VirtualFractionalDelay : public ::testing::TestWithParam<FractionCase> {};

TEST_P(VirtualFractionalDelay, ReturnsASineWithThePhaseOfTheDelay) {
  const FractionCase c = GetParam();
  // Radians per frame, so w * t is the phase at frame t.
  const double w = 2.0 * std::numbers::pi * c.cyclesPerFrame;
  ManualDevice device;
  // The lambda holds w by reference, so w has to outlive every cycle run below.
  device.play = [&](int channel, std::int64_t t) {
    return channel == vd::kOut1 ? float(0.5 * std::sin(w * double(t))) : 0.0f;
  };
  device.set("loopback-delay", c.extra);
  ASSERT_TRUE(device.start(kFrames));
  // 12288 frames: even the longest delay, about 2768, leaves over 9000 for the fit.
  ASSERT_EQ(device.device.runCycles(48), 48);

  const auto &back = device.handler.recorded[vd::kLoopbackOut1Input];
  const double delay = kRoundTrip + c.extraFrames;
  // From when the filter is filled with the sine on.
  const auto settled = std::int64_t(delay) + vd::kFractionalDelayTaps;
  // The span starts at frame `settled`, so the fit is told that offset. Phase alone fixes a delay
  // only up to whole periods, 100 frames at 0.01 cycles per frame, hence the expected delay goes
  // in too.
  const SineFit fit =
      fitSineDelay(std::span<const float>(back).subspan(std::size_t(settled)),
                   settled, c.cyclesPerFrame, delay);
  EXPECT_NEAR(fit.delayFrames, delay, 0.001);
  // The sine was played at 0.5, so this holds the filter's gain to one within 0.2 percent.
  EXPECT_NEAR(fit.amplitude, 0.5, 0.001);
}

INSTANTIATE_TEST_SUITE_P(
    Fractions, VirtualFractionalDelay,
    ::testing::Values(FractionCase{"12.37", 12.37, 0.01},
                      FractionCase{"12.37", 12.37, 1000.0 / 48000.0},
                      FractionCase{"12.37", 12.37, 0.125},
                      FractionCase{"12.37", 12.37, 0.24},
                      FractionCase{"1000.5", 1000.5, 0.03},
                      FractionCase{"1000.5", 1000.5, 0.2},
                      FractionCase{"0.01", 0.01, 0.1},
                      FractionCase{"1999.99", 1999.99, 0.245}),
    [](const auto &info) {
      // The frequency is part of the name because 12.37 occurs four times and test names must be
      // unique: 0.125 gives Extra12_37At1250PerTenThousand.
      std::string name = std::string("Extra") + info.param.extra + "At" +
                         std::to_string(int(info.param.cyclesPerFrame * 1e4)) +
                         "PerTenThousand";
      // GoogleTest takes only letters, digits and underscores in these names.
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

// The filter on its own: its phase delay, worked out from its taps, is the
// fraction (plus its lead) to well within a thousandth of a frame over the
// whole band below a quarter of the rate, for every fraction the setting
// allows.
TEST(FractionalDelayFilter, HasThePhaseDelayOfItsFractionBelowAQuarterRate) {
  double worst = 0.0;
  // Counting in whole hundredths avoids the rounding that adding 0.01 again and again would build
  // up.
  for (int hundredths = 1; hundredths < 100; ++hundredths) {
    const double fraction = hundredths / 100.0;
    vd::FractionalDelayTaps taps{};
    vd::designFractionalDelay(fraction, taps);
    // Starts above zero because the phase error is divided by w below.
    for (double nu = 0.001; nu <= 0.25; nu += 0.001) {
      const double w = 2.0 * std::numbers::pi * nu;
      // The frequency response at w: each tap times the phase turn of its k frames of delay,
      // summed.
      std::complex<double> response = 0.0;
      for (int k = 0; k < vd::kFractionalDelayTaps; ++k)
        response += taps[std::size_t(k)] * std::polar(1.0, -w * k);
      const double expected = vd::kFractionalDelayLead + fraction;
      // Turning the response forward by the expected delay leaves only the error as its angle.
      // That stays near zero, away from the jump at half a turn that std::arg would otherwise run
      // into.
      const double phaseError =
          std::arg(response * std::polar(1.0, w * expected));
      // An angle in radians over w in radians per frame is a delay in frames.
      worst = std::max(worst, std::abs(phaseError / w));
    }
  }
  // Ten times tighter than the 0.001 the sine tests allow through the whole device.
  EXPECT_LT(worst, 1e-4) << "worst phase delay error in frames";
}

TEST(VirtualExtraDelay, AChangeTakesEffectAtTheNextCycle) {
  ManualDevice device;
  device.play = ramp;
  ASSERT_TRUE(device.start(kFrames));
  ASSERT_EQ(device.device.runCycles(6), 6);
  EXPECT_EQ(device.device.applySetting("loopback-delay", "1000"),
            SettingApplied::now);
  ASSERT_EQ(device.device.runCycles(10), 10);
  const auto &back = device.handler.recorded[vd::kLoopbackOut1Input];
  // Recording goes on after the change, so the 1536 frames from before it are cut out to be judged
  // by the old delay.
  const std::vector<float> before(back.begin(), back.begin() + 6 * kFrames);
  EXPECT_EQ(wrongAfterDelay(before, vd::kOut1, kRoundTrip), 0);
  // The new delay is 1768 and the change falls at frame 1536. Frames 1536 to 1767 must therefore
  // be silent again, and the ramp starts over from 1 at frame 1768.
  EXPECT_EQ(wrongAfterDelay(back, vd::kOut1, kRoundTrip + 1000, 6 * kFrames),
            0);
}

TEST(VirtualLoopbackPolarity, InvertedNegatesEverySampleAtOnce) {
  ManualDevice device;
  device.play = ramp;
  // A whole number of frames keeps the loopback bit-exact, so samples can be compared with ==.
  device.set("loopback-delay", "3");
  ASSERT_TRUE(device.start(kFrames));
  ASSERT_EQ(device.device.runCycles(5), 5);
  EXPECT_EQ(device.device.applySetting("loopback-polarity", "inverted"),
            SettingApplied::now);
  ASSERT_EQ(device.device.runCycles(5), 5);
  for (int out : {vd::kOut1, vd::kOut2}) {
    SCOPED_TRACE(out);
    const auto &back = device.handler.recorded[vd::kLoopbackOut1Input + out];
    int wrong = 0;
    // Starts at frame 771, where the first played sample comes back; before that there is only
    // silence, which has no sign to check.
    for (std::int64_t t = kRoundTrip + 3; t < 10 * kFrames; ++t) {
      const float played = ramp(out, t - kRoundTrip - 3);
      // The sign turns at frame 1280, the first of the sixth cycle. The sample returning there was
      // played at frame 509, so the inversion also covers sound already on its way when the
      // setting changed.
      if (back[std::size_t(t)] != (t < 5 * kFrames ? played : -played)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
}

struct NoiseCase {
  const char *choice;
  double dbfs;
};

class VirtualLoopbackNoise : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(VirtualLoopbackNoise, AddsWhiteNoiseOfItsLevel) {
  const NoiseCase c = GetParam();
  ManualDevice device;
  device.set("loopback-noise", c.choice);
  ASSERT_TRUE(device.start(kFrames));  // the handler plays silence
  // 51200 samples per input. Chance correlation of independent noise is then about 1 / sqrt(51200)
  // = 0.0044, well inside the 0.02 allowed below.
  ASSERT_EQ(device.device.runCycles(200), 200);
  const std::span<const float> first =
      device.handler.recorded[vd::kLoopbackOut1Input];
  const std::span<const float> second =
      device.handler.recorded[vd::kLoopbackOut2Input];
  for (std::span<const float> noise : {first, second})
    EXPECT_NEAR(rmsDbfs(noise), c.dbfs, 0.5);
  double lagged = 0.0, energy = 0.0, cross = 0.0;
  // Starts at 1 because each sample is also multiplied by the one before it.
  for (std::size_t t = 1; t < first.size(); ++t) {
    // Near zero against the energy when neighbouring samples are unrelated, as in white noise; a
    // filtered noise would give a clear share of it.
    lagged += double(first[t]) * first[t - 1];
    // Catches one noise sequence being fed to both inputs: the ratio would then be 1.
    cross += double(first[t]) * second[t];
    energy += double(first[t]) * first[t];
  }
  EXPECT_LT(std::abs(lagged / energy), 0.02) << "white";
  EXPECT_LT(std::abs(cross / energy), 0.02) << "independent per input";
}

INSTANTIATE_TEST_SUITE_P(Levels, VirtualLoopbackNoise,
                         ::testing::Values(NoiseCase{"-80 dBFS", -80.0},
                                           NoiseCase{"-60 dBFS", -60.0},
                                           NoiseCase{"-40 dBFS", -40.0},
                                           NoiseCase{"-100 dBFS", -100.0}),
                         [](const auto &info) {
                           // A minus sign is not allowed in a test name, so -80 becomes
                           // Minus80Dbfs.
                           return "Minus" +
                                  std::to_string(int(-info.param.dbfs)) +
                                  "Dbfs";
                         });

TEST(VirtualLoopbackNoise, OffAgainLeavesTheLoopbackExact) {
  ManualDevice device;
  device.play = ramp;
  device.set("loopback-noise", "-40 dBFS");
  ASSERT_TRUE(device.start(kFrames));
  ASSERT_EQ(device.device.runCycles(4), 4);
  device.set("loopback-noise", "off");
  ASSERT_EQ(device.device.runCycles(6), 6);
  const auto &back = device.handler.recorded[vd::kLoopbackOut1Input];
  // Frame 0 lies before the round trip, so without noise it would be exactly zero.
  EXPECT_NE(back[0], 0.0f) << "noise while on";
  // Judged from frame 1024, the first cycle after the noise went off. The ramp is compared
  // exactly, so any remainder of noise would count.
  EXPECT_EQ(wrongAfterDelay(back, vd::kOut1, kRoundTrip, 4 * kFrames), 0);
}

}  // namespace
}  // namespace quorvel::bassasio::testing
