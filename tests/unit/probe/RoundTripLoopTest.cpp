// The round-trip loop heard on several inputs, its callbacks called as a
// host calls them (every input, then the output, each cycle) over a loop
// of the test's own.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "RoundTripLoop.h"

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

}  // namespace
}  // namespace probe_test
