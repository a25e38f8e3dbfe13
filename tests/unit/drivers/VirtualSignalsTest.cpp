// The virtual device's test signals: exact tone levels, continuous across
// cycles; noise of its stated level; silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "Levels.h"
#include "NoiseGenerator.h"
#include "VirtualDeviceHarness.h"

namespace quorvel::bassasio::testing {
namespace {

struct ToneCase {
  int channel;
  double dbfs;
  int frames;
};

// Names a case by channel and size only, such as Input3Frames64, so two rows that differ in level
// alone would get the same name.
std::string toneCaseName(const ::testing::TestParamInfo<ToneCase> &info) {
  return "Input" + std::to_string(info.param.channel) + "Frames" +
         std::to_string(info.param.frames);
}

class VirtualTone : public ::testing::TestWithParam<ToneCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(device.start(GetParam().frames)); }
  // A view, not a copy: its length is fixed when it is taken, so call this after runCycles().
  std::span<const float> recorded() const {
    return device.handler.recorded[GetParam().channel];
  }

  ManualDevice device;
};

TEST_P(VirtualTone, EveryCycleHasTheStatedLevel) {
  const ToneCase tone = GetParam();
  constexpr int kCycles = 8;
  ASSERT_EQ(device.device.runCycles(kCycles), kCycles);
  ASSERT_EQ(recorded().size(), std::size_t(kCycles * tone.frames));
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE(cycle);
    // Each block is measured alone. Even 32 frames, half of the 64-sample period, give the full
    // level, since a squared sine repeats every half period.
    EXPECT_NEAR(rmsDbfs(recorded().subspan(cycle * tone.frames, tone.frames)),
                tone.dbfs, 0.01);
  }
  // The level is RMS, and a sine peaks at sqrt(2) times that: 0.1 * 1.4142 = 0.14142 at -20 dBFS.
  // One sample in each period lands on the crest, so the highest can be held to 1e-6.
  const double peak = std::pow(10.0, tone.dbfs / 20.0) * std::numbers::sqrt2;
  float highest = 0.0f;
  for (float s : recorded()) highest = std::max(highest, std::abs(s));
  EXPECT_NEAR(highest, peak, 1e-6);
}

TEST_P(VirtualTone, EverySampleFollowsOneSineAcrossCycleBoundaries) {
  const ToneCase tone = GetParam();
  // At least two cycles, so that there is a boundary to cross: 32 frames give 128 cycles, 2048
  // give two.
  const int cycles = std::max(2, 4096 / tone.frames);
  ASSERT_EQ(device.device.runCycles(cycles), cycles);
  const double peak = std::pow(10.0, tone.dbfs / 20.0) * std::numbers::sqrt2;
  const auto samples = recorded();
  int wrong = 0;
  for (std::size_t t = 0; t < samples.size(); ++t) {
    // The phase counts from the first sample of the first cycle and runs on, so a generator that
    // began each block afresh would fail at 32 frames.
    const double expected =
        peak * std::sin(2.0 * std::numbers::pi * 750.0 * double(t) / 48000.0);
    if (std::abs(samples[t] - expected) > 1e-6) ++wrong;
  }
  EXPECT_EQ(wrong, 0) << "of " << samples.size() << " samples";
}

INSTANTIATE_TEST_SUITE_P(
    Tones, VirtualTone,
    // 32 frames: every other block starts halfway through the period.
    ::testing::Values(ToneCase{vd::kQuietToneInput, -20.0, 32},
                      ToneCase{vd::kQuietToneInput, -20.0, 64},
                      ToneCase{vd::kQuietToneInput, -20.0, 256},
                      ToneCase{vd::kQuietToneInput, -20.0, 2048},
                      ToneCase{vd::kLoudToneInput, -12.0, 32},
                      ToneCase{vd::kLoudToneInput, -12.0, 64},
                      ToneCase{vd::kLoudToneInput, -12.0, 128},
                      ToneCase{vd::kLoudToneInput, -12.0, 1024}),
    toneCaseName);

TEST(VirtualNoise, HasItsLevelNoOffsetAndNoCorrelation) {
  ManualDevice device;
  constexpr int kFrames = 256, kCycles = 2000;
  ASSERT_TRUE(device.start(kFrames));
  ASSERT_EQ(device.device.runCycles(kCycles), kCycles);
  const std::span<const float> noise = device.handler.recorded[vd::kNoiseInput];
  ASSERT_EQ(noise.size(), std::size_t(kFrames * kCycles));

  EXPECT_NEAR(rmsDbfs(noise), -30.0, 0.1);
  // The sum shows an offset, and the products of neighbouring samples divided by the energy give
  // the correlation at a lag of one. Over 512,000 independent samples both ratios would stray by
  // about 0.0014, well under the limit of 0.01.
  double sum = 0.0, lagged = 0.0, energy = 0.0;
  for (std::size_t t = 0; t < noise.size(); ++t) {
    sum += noise[t];
    energy += double(noise[t]) * noise[t];
    if (t > 0) lagged += double(noise[t]) * noise[t - 1];
  }
  const double level = rms(noise);
  EXPECT_LT(std::abs(sum / double(noise.size())), 0.01 * level);
  EXPECT_LT(std::abs(lagged / energy), 0.01);
}

// Every run of the device repeats its noise: the samples are xorshift64*'s
// top 24 bits from the seed, centred and scaled to the level, to the bit.
TEST(VirtualNoise, IsTheSeededSequenceScaledToTheBit) {
  constexpr std::uint64_t kSeed = 0x0123'4567'89AB'CDEFULL;
  constexpr double kDbfs = -30.0;
  constexpr int kSamples = 1 << 16;
  constexpr float kGain = 0.25f;
  // Two generators with one seed run separately, so fill() and addTo() can be checked against the
  // same expected sample. The sums start at 1.0 to show that addTo() adds and does not overwrite.
  vd::NoiseGenerator filled(kDbfs, kSeed), added(kDbfs, kSeed);
  std::vector<float> samples(kSamples), sums(kSamples, 1.0f);
  filled.fill(samples.data(), kSamples);
  added.addTo(sums.data(), kSamples, kGain);

  // Uniform noise between -a and a has an RMS of a / sqrt(3), so its peak is the RMS times
  // sqrt(3): about 0.0316 * 1.732 = 0.0548.
  const double scale = std::pow(10.0, kDbfs / 20.0) * std::numbers::sqrt3;
  const double half = double(1 << 23);
  std::uint64_t state = kSeed;
  int wrongFilled = 0, wrongAdded = 0;
  for (int i = 0; i < kSamples; ++i) {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    // The shift leaves 0 to 16777215. Adding 0.5 before taking 2^23 away makes the range
    // symmetric, -8388607.5 to 8388607.5, so the scaling brings in no offset. The product is not
    // fed back into the state.
    const std::uint64_t bits = (state * 0x2545F4914F6CDD1DULL) >> 40;
    const auto expected =
        static_cast<float>((double(bits) + 0.5 - half) / half * scale);
    if (samples[std::size_t(i)] != expected) ++wrongFilled;
    if (sums[std::size_t(i)] != 1.0f + kGain * expected) ++wrongAdded;
  }
  EXPECT_EQ(wrongFilled, 0) << "of " << kSamples;
  EXPECT_EQ(wrongAdded, 0) << "of " << kSamples;
}

TEST(VirtualNoise, DoesNotRepeatFromCycleToCycle) {
  ManualDevice device;
  constexpr int kFrames = 64;
  ASSERT_TRUE(device.start(kFrames));
  ASSERT_EQ(device.device.runCycles(3), 3);
  const std::span<const float> noise = device.handler.recorded[vd::kNoiseInput];
  for (int cycle = 1; cycle < 3; ++cycle) {
    EXPECT_FALSE(std::equal(noise.begin(), noise.begin() + kFrames,
                            noise.begin() + cycle * kFrames));
  }
}

TEST(VirtualSilence, IsZeroInEveryCycle) {
  ManualDevice device;
  ASSERT_TRUE(device.start(128));
  ASSERT_EQ(device.device.runCycles(10), 10);
  const auto &silence = device.handler.recorded[vd::kSilenceInput];
  ASSERT_EQ(silence.size(), 1280u);
  EXPECT_TRUE(std::all_of(silence.begin(), silence.end(),
                          [](float s) { return s == 0.0f; }));
}

TEST(VirtualSignals, EachStartPlaysTheSameSignalsFromTheBeginning) {
  ManualDevice device;
  ASSERT_TRUE(device.start(256));
  device.device.runCycles(5);
  // A copy taken before the second start, because the same handler records again. The comparison
  // below is exact and expects the recording to hold the second run alone.
  const RecordingHandler first = device.handler;
  device.device.stop();
  ASSERT_TRUE(device.start(256));
  device.device.runCycles(5);
  for (int c : {vd::kQuietToneInput, vd::kLoudToneInput, vd::kNoiseInput}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(device.handler.recorded[c], first.recorded[c]);
  }
}

}  // namespace
}  // namespace quorvel::bassasio::testing
