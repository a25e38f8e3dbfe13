// The round-trip loop heard on several inputs, its callbacks called as a
// host calls them (every input, then the output, each cycle) over a loop
// of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <random>
#include <vector>

#include "RoundTripLoop.h"
#include "RoundTripSignal.h"

namespace probe_test {
namespace {

using quorvel::probe::ProbeLoop;
using quorvel::probe::RoundTripLoop;

constexpr int kFrames = 64;
constexpr int kDelay = 200;  // frames from the output to both inputs
constexpr int kCycles = 48000 * 2 / kFrames;

// Armed between the cycle's first and second input callback: both inputs
// must still count from the same cycle, the one the signal starts in.
TEST(RoundTripLoop, InputsArmedMidCycleCountFromTheSameCycle) {
  RoundTripLoop loop;
  ASSERT_TRUE(loop.prepare(48000, {0, 1}));
  std::deque<float> line(kDelay, 0.0f);
  std::vector<float> in(kFrames), out(kFrames);
  const DWORD bytes = kFrames * sizeof(float);
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    for (int i = 0; i < kFrames; ++i) in[i] = line[std::size_t(i)];
    line.erase(line.begin(), line.begin() + kFrames);
    ProbeLoop::callback(BASS_ASIO_TRUE, 0, in.data(), bytes, &loop);
    if (cycle == 3) loop.arm();
    ProbeLoop::callback(BASS_ASIO_TRUE, 1, in.data(), bytes, &loop);
    ProbeLoop::callback(BASS_ASIO_FALSE, 0, out.data(), bytes, &loop);
    line.insert(line.end(), out.begin(), out.end());
  }
  for (std::size_t slot = 0; slot < 2; ++slot) {
    const quorvel::measure::RoundTripResult result = loop.result(slot);
    ASSERT_TRUE(result.hasFigure) << "input " << slot;
    EXPECT_NEAR(result.frames, kDelay, 0.001) << "input " << slot;
  }
}

// A channel routed to the loop but in no slot reaches no measurement.
TEST(RoundTripLoop, AnInputNotListenedToIsIgnored) {
  RoundTripLoop loop;
  ASSERT_TRUE(loop.prepare(48000, {2}));
  loop.arm();
  std::vector<float> loud(kFrames, 0.9f), quiet(kFrames, 0.0f), out(kFrames);
  const DWORD bytes = kFrames * sizeof(float);
  for (int cycle = 0; cycle < 200; ++cycle) {
    ProbeLoop::callback(BASS_ASIO_TRUE, 0, loud.data(), bytes, &loop);
    ProbeLoop::callback(BASS_ASIO_TRUE, 2, quiet.data(), bytes, &loop);
    ProbeLoop::callback(BASS_ASIO_TRUE, 5, loud.data(), bytes, &loop);
    ProbeLoop::callback(BASS_ASIO_FALSE, 0, out.data(), bytes, &loop);
  }
  EXPECT_EQ(loop.result(0).inputPeak, 0.0);
  EXPECT_GT(loop.result(0).framesAnalysed, 0u);
}

// Before it is armed the loop tells how long an input has been quiet: what
// is left of the probe's own signal is not, a loop's steady noise is,
// however high its peaks.
TEST(RoundTripLoop, QuietIsNoneOfTheProbesSignalWhateverTheNoise) {
  struct Case {
    const char *input;
    double signalGain;     // what is left of a run's tones, 0 for none
    double noisePeak;      // uniform noise
    double signalSeconds;  // how long the tones last, then noise alone
    bool quietAtEnd;
  };
  constexpr double kMinus50Rms = 0.00316 * 1.7320508;  // peaks at -45 dBFS
  for (const Case c : {
           Case{"silence", 0, 0, 0, true},
           Case{"noise at -50 dBFS", 0, kMinus50Rms, 0, true},
           Case{"noise at -40 dBFS", 0, 0.01 * 1.7320508, 0, true},
           Case{"tones", 1.0, 0, 1.0, false},
           Case{"tones 34 dB down, noise", 0.02, kMinus50Rms, 1.0, false},
           Case{"tones, then noise", 1.0, kMinus50Rms, 0.5, true},
       }) {
    SCOPED_TRACE(c.input);
    quorvel::measure::RoundTripSignal signal;
    signal.prepare();
    std::vector<float> played(std::size_t(48000 * c.signalSeconds) + 1024);
    for (std::size_t done = 0; done < played.size(); done += kFrames)
      signal.generate(played.data() + done,
                      std::min<std::size_t>(kFrames, played.size() - done));
    RoundTripLoop loop;
    ASSERT_TRUE(loop.prepare(48000));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-c.noisePeak, c.noisePeak);
    std::vector<float> in(kFrames), out(kFrames);
    const DWORD bytes = kFrames * sizeof(float);
    const std::size_t signalFrames = std::size_t(48000 * c.signalSeconds);
    std::size_t frame = 0;
    for (int cycle = 0; cycle < 48000 / kFrames; ++cycle) {
      for (float &sample : in) {
        const double tone = frame < signalFrames && frame >= 1024
                                ? c.signalGain * played[frame]
                                : 0.0;
        sample = float(tone + (c.noisePeak > 0 ? noise(random) : 0.0));
        ++frame;
      }
      ProbeLoop::callback(BASS_ASIO_TRUE, 0, in.data(), bytes, &loop);
      ProbeLoop::callback(BASS_ASIO_FALSE, 0, out.data(), bytes, &loop);
    }
    // A run starts after 512 quiet frames.
    EXPECT_EQ(loop.quietFrames() >= 512, c.quietAtEnd) << loop.quietFrames();
  }
}

// Armed to start when quiet, the run begins in the cycle whose input
// completes the quiet frames (that input is its first), and measures the
// loop as an armed one does; a loop whose input stays loud, or one of
// several slots, never starts by itself.
TEST(RoundTripLoop, ARunArmedWhenQuietStartsInTheCycleThatMakesItQuiet) {
  struct Case {
    const char *loop;
    std::vector<int> inputs;
    int loudCycles;     // the input's first cycles carry a tail
    int startsInCycle;  // -1: never
  };
  constexpr std::uint64_t kQuiet = 512;  // 8 cycles of kFrames
  for (const Case &c : {
           Case{"quiet from the start", {0}, 0, 7},
           Case{"a tail for 5 cycles", {0}, 5, 12},
           Case{"a tail that never ends", {0}, kCycles, -1},
           Case{"two inputs", {0, 1}, 0, -1},
       }) {
    SCOPED_TRACE(c.loop);
    RoundTripLoop loop;
    ASSERT_TRUE(loop.prepare(48000, c.inputs));
    loop.armWhenQuiet(kQuiet);
    std::deque<float> line(kDelay, 0.0f);
    std::vector<float> in(kFrames), out(kFrames);
    const DWORD bytes = kFrames * sizeof(float);
    int startedIn = -1;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      // A tail carries the fine tone (fs / 16) a quiet loop lacks.
      for (int i = 0; i < kFrames; ++i)
        in[i] = cycle < c.loudCycles
                    ? float(0.2 * std::sin(2 * std::numbers::pi * i / 16))
                    : line[std::size_t(i)];
      line.erase(line.begin(), line.begin() + kFrames);
      for (int channel = 0; channel < int(c.inputs.size()); ++channel)
        ProbeLoop::callback(BASS_ASIO_TRUE, DWORD(channel), in.data(), bytes,
                            &loop);
      if (startedIn < 0 && loop.started()) startedIn = cycle;
      ProbeLoop::callback(BASS_ASIO_FALSE, 0, out.data(), bytes, &loop);
      line.insert(line.end(), out.begin(), out.end());
    }
    EXPECT_EQ(startedIn, c.startsInCycle);
    const quorvel::measure::RoundTripResult result = loop.result(0);
    ASSERT_EQ(result.hasFigure, c.startsInCycle >= 0)
        << toString(result.status);
    if (result.hasFigure) EXPECT_NEAR(result.frames, kDelay, 0.001);
  }
}

}  // namespace
}  // namespace probe_test
