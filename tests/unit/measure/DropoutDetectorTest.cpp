// Dropped and repeated spans and pops in a synthetic tone stream, found at
// their frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "DropoutDetector.h"

namespace measure_test {
namespace {

using quorvel::measure::DropoutDetector;
using quorvel::measure::DropoutEvent;
using quorvel::measure::DropoutKind;

constexpr std::size_t kBlock = 256;

// The stream as received: at frame `at` the source position jumps by
// `shift` (positive: frames dropped, negative: frames repeated).
struct Splice {
  std::uint64_t at = 0;
  std::int64_t shift = 0;
};

struct Stream {
  std::uint32_t period = quorvel::measure::dropoutPeriodFrames(0);
  std::vector<Splice> splices;
  std::uint64_t popAt = 0;  // 0: none
  double popHeight = 0.3;
  double noiseRms = 0;
  // Frames received as silence: [from, from + frames).
  std::uint64_t silentFrom = 0, silentFrames = 0;
};

std::vector<DropoutEvent> detect(const Stream& stream, std::uint64_t frames,
                                 std::size_t block = kBlock) {
  DropoutDetector detector;
  EXPECT_TRUE(detector.prepare(stream.period));
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, stream.noiseRms);
  std::vector<float> in(block);
  std::int64_t offset = 0;
  std::size_t next = 0;
  for (std::uint64_t frame = 0; frame < frames;) {
    for (std::size_t i = 0; i < block; ++i, ++frame) {
      while (next < stream.splices.size() && stream.splices[next].at == frame)
        offset += stream.splices[next++].shift;
      const double source = double(std::int64_t(frame) + offset);
      double x = quorvel::measure::DropoutTone::valueAt(stream.period, source);
      if (stream.popAt != 0 && frame == stream.popAt) x += stream.popHeight;
      if (stream.noiseRms > 0) x += noise(random);
      if (frame >= stream.silentFrom &&
          frame < stream.silentFrom + stream.silentFrames)
        x = 0;
      in[i] = float(x);
    }
    detector.analyse(in.data(), block);
  }
  EXPECT_TRUE(detector.locked());
  EXPECT_EQ(detector.framesAnalysed() / block, (frames + block - 1) / block);
  return detector.events().events();
}

TEST(DropoutDetector, FindsEachDroppedAndRepeatedSpanWhereItIs) {
  const Stream stream{.splices = {{5000, 1},
                                  {20011, -7},
                                  {40123, 256},
                                  {60300, -1},
                                  {80090, 7},
                                  {100555, -256}}};
  for (std::size_t block : {std::size_t(32), kBlock, std::size_t(2048)}) {
    const auto events = detect(stream, 120000, block);
    ASSERT_EQ(events.size(), stream.splices.size()) << "block " << block;
    for (std::size_t i = 0; i < events.size(); ++i) {
      const Splice& splice = stream.splices[i];
      SCOPED_TRACE(testing::Message() << "block " << block << ", splice at "
                                      << splice.at << " by " << splice.shift);
      EXPECT_EQ(events[i].kind,
                splice.shift > 0 ? DropoutKind::dropped : DropoutKind::added);
      EXPECT_EQ(events[i].frames, std::abs(splice.shift));
      EXPECT_NEAR(events[i].measure, -double(splice.shift), 0.01);
      EXPECT_NEAR(double(events[i].frame), double(splice.at), double(block));
    }
  }
}

// Spans of whole buffers and runs of them, and the odd sizes between, at
// several buffer sizes: each found where it is, with its size and kind.
TEST(DropoutDetector, SizesEverySpanWhateverTheBufferSize) {
  struct Case {
    std::size_t block;
    std::int64_t shift;  // positive: dropped; 0: silenced
    std::uint64_t silent = 0;
  };
  for (const Case c :
       {Case{256, 768}, Case{256, 1536}, Case{256, 512}, Case{256, 385},
        Case{256, 383}, Case{256, -768}, Case{256, 0, 2048}, Case{256, 0, 1},
        Case{64, 0, 64}, Case{1024, 2048}, Case{1024, 1}, Case{1024, -4096},
        Case{4096, 8192}, Case{4096, 0, 4096}, Case{32, 601}, Case{32, 105},
        Case{256, 20000}}) {
    SCOPED_TRACE(testing::Message() << "block " << c.block << ", shift "
                                    << c.shift << ", silent " << c.silent);
    const std::uint64_t at = 50 * c.block + 77;
    Stream stream;
    if (c.shift != 0) stream.splices = {{at, c.shift}};
    stream.silentFrom = c.silent ? at : 0;
    stream.silentFrames = c.silent;
    const auto events = detect(stream, at + 20 * 48000, c.block);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(double(events[0].frame), double(at), double(c.block));
    if (c.shift != 0) {
      EXPECT_EQ(events[0].kind,
                c.shift > 0 ? DropoutKind::dropped : DropoutKind::added);
      EXPECT_EQ(events[0].frames, std::abs(c.shift));
    } else {
      EXPECT_EQ(events[0].kind, DropoutKind::silenced);
      EXPECT_NEAR(double(events[0].frames), double(c.silent), 2.0);
    }
  }
}

TEST(DropoutDetector, FindsSingleFramesWhereverTheyFallInAWindow) {
  // One frame dropped or repeated at every 37th frame of the 600-frame
  // cycle in turn, so some fall at a window's very end.
  Stream stream;
  for (int i = 0; i < 17; ++i)
    stream.splices.push_back(
        {std::uint64_t(6000 + i * (4800 + 37)), i % 2 ? -1 : 1});
  const auto events = detect(stream, 100000);
  ASSERT_EQ(events.size(), stream.splices.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].frames, 1) << i;
    EXPECT_NEAR(events[i].measure, -double(stream.splices[i].shift), 0.01);
    EXPECT_NEAR(double(events[i].frame), double(stream.splices[i].at),
                double(kBlock));
  }
}

TEST(DropoutDetector, PlacesALargeSpanOnItsFrame) {
  const auto events = detect({.splices = {{33333, 7}}}, 60000);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NEAR(double(events[0].frame), 33333.0, 2.0);
}

TEST(DropoutDetector, CleanMinuteHasNoEvent) {
  EXPECT_TRUE(detect(Stream{}, 60 * 48000).empty());
}

TEST(DropoutDetector, NoiseAtMinus60dBFSMakesNoEvent) {
  EXPECT_TRUE(
      detect(Stream{.splices = {}, .noiseRms = 0.001}, 10 * 48000).empty());
}

TEST(DropoutDetector, SingleSamplePopIsOnePop) {
  const auto events = detect(Stream{.splices = {}, .popAt = 30001}, 60000);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, DropoutKind::pop);
  EXPECT_EQ(events[0].frame, 30001u);
  EXPECT_EQ(events[0].frames, 0);
  EXPECT_GT(events[0].measure, 0.3);
}

TEST(DropoutDetector, PopBelowTheLevelIsNoEvent) {
  EXPECT_TRUE(
      detect(Stream{.splices = {}, .popAt = 30001, .popHeight = 0.002}, 60000)
          .empty());
}

TEST(DropoutDetector, ClickAtMinus40dBFSIsFound) {
  for (double height : {0.01, -0.01}) {
    const auto events = detect(
        Stream{.splices = {}, .popAt = 30001, .popHeight = height}, 60000);
    ASSERT_EQ(events.size(), 1u) << height;
    EXPECT_EQ(events[0].kind, DropoutKind::pop);
    EXPECT_EQ(events[0].frame, 30001u);
  }
}

TEST(DropoutDetector, AnotherChannelsPeriodWorksAsWell) {
  const std::uint32_t period = quorvel::measure::dropoutPeriodFrames(5);
  EXPECT_LT(period, 600u);
  const auto events =
      detect({.period = period, .splices = {{12345, 7}}}, 30000);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].frames, 7);
}

TEST(DropoutDetector, SilenceAfterTheToneIsSignalLost) {
  DropoutDetector detector;
  const std::uint32_t period = quorvel::measure::dropoutPeriodFrames(0);
  ASSERT_TRUE(detector.prepare(period));
  std::vector<float> in(period);
  for (int window = 0; window < 10; ++window) {
    for (std::size_t i = 0; i < in.size(); ++i)
      in[i] = float(quorvel::measure::DropoutTone::valueAt(
          period, double(window * period + i)));
    detector.analyse(in.data(), in.size());
  }
  ASSERT_TRUE(detector.locked());
  std::fill(in.begin(), in.end(), 0.0f);
  detector.analyse(in.data(), in.size());
  detector.analyse(in.data(), in.size());
  EXPECT_FALSE(detector.locked());
  // Sized once the run ends with the tone still away.
  detector.finish();
  ASSERT_EQ(detector.events().size(), 1u);
  EXPECT_EQ(detector.events()[0].kind, DropoutKind::signalLost);
  EXPECT_EQ(detector.events()[0].frame, 10u * period);
  EXPECT_EQ(detector.events()[0].frames, 2 * std::int64_t(period));
}

// A device that skips cycle k of a loopback: the input loses that cycle's
// buffer, and the silence its lost output left comes back one round trip
// (three buffers) later, after which the tone lags by the buffer the
// generator never played. The phase ends where it was: one pop, placed
// where the input lost the buffer, even where the silence spikes higher.
std::vector<DropoutEvent> detectSkippedCycle(std::size_t block,
                                             std::uint64_t skipped) {
  const std::uint32_t period = quorvel::measure::dropoutPeriodFrames(0);
  const std::uint64_t lostAt = skipped * block;  // device and input frame
  const std::uint64_t silentFrom = lostAt + 3 * block;
  DropoutDetector detector;
  EXPECT_TRUE(detector.prepare(period));
  std::vector<float> in(block);
  for (std::uint64_t frame = 0; frame < 40 * 48000;) {
    for (std::size_t i = 0; i < block; ++i, ++frame) {
      const std::uint64_t device = frame < lostAt ? frame : frame + block;
      double played = double(device);
      if (device >= silentFrom + block) played -= double(block);
      const bool silent = device >= silentFrom && device < silentFrom + block;
      in[i] =
          silent
              ? 0.0f
              : float(quorvel::measure::DropoutTone::valueAt(period, played));
    }
    detector.analyse(in.data(), block);
  }
  return detector.events().events();
}

TEST(DropoutDetector, PlacesASkippedLoopbackCycleWhereTheInputLostIt) {
  for (std::size_t block :
       {std::size_t(32), std::size_t(64), kBlock, std::size_t(2048)})
    for (std::uint64_t skipped : {20, 200, 333, 1000, 1999}) {
      // After the detector has locked, and within the stream.
      const std::size_t period = quorvel::measure::dropoutPeriodFrames(0);
      if (skipped * block < 4 * period || skipped * block > 30 * 48000)
        continue;
      SCOPED_TRACE(testing::Message()
                   << "block " << block << ", cycle " << skipped);
      const auto events = detectSkippedCycle(block, skipped);
      EXPECT_NEAR(double(events.at(0).frame), double(skipped * block),
                  double(block));
      if (block < period) {
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, DropoutKind::pop);
        continue;
      }
      // Buffers longer than the tone's cycle: it settles between, so the
      // input's lost buffer and the silence added after it are seen apart.
      ASSERT_EQ(events.size(), 2u);
      EXPECT_EQ(events[0].kind, DropoutKind::dropped);
      EXPECT_EQ(events[0].frames, std::int64_t(block));
      EXPECT_EQ(events[1].kind, DropoutKind::added);  // silence
      EXPECT_NEAR(double(events[1].frame), double((skipped + 2) * block), 2.0);
      EXPECT_NEAR(double(events[1].frames), double(block), 2.0);
      EXPECT_NEAR(events[1].measure, double(block), 0.01);
    }
}

TEST(DropoutDetector, RejectsATooShortPeriodAndThenIgnoresInput) {
  DropoutDetector detector;
  EXPECT_FALSE(detector.prepare(0));
  EXPECT_FALSE(detector.prepare(15));
  std::vector<float> in(4096, 0.5f);
  detector.analyse(in.data(), in.size());
  EXPECT_EQ(detector.framesAnalysed(), 0u);
  quorvel::measure::DropoutTone tone;
  EXPECT_FALSE(tone.prepare(3));
  tone.generate(in.data(), in.size());
  EXPECT_EQ(in, std::vector<float>(4096, 0.0f));
  EXPECT_FALSE(detector.prepare(600));  // shares a factor with a weak tone
  EXPECT_TRUE(detector.prepare(601));
}

}  // namespace
}  // namespace measure_test
