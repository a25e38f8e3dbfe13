// The loopback inputs: what was played on outputs 0 and 1 comes back after
// exactly the round trip the device reports, and nothing else does.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "LoopbackDelay.h"
#include "VirtualDeviceHarness.h"

namespace quorvel::bassasio::testing {
namespace {

// Checks the loopback at two levels. The device tests play impulses or ramps on the outputs and
// look for them on the loopback inputs one round trip later, at several buffer sizes. The delay
// line tests drive `LoopbackDelay` alone with blocks that need not divide its length. In both,
// signals start at a non-zero value, so a returned sample can't be confused with initial silence.
// The array maps an output index to the input that returns it.
constexpr int kLoopbackInputs[] = {vd::kLoopbackOut1Input,
                                   vd::kLoopbackOut2Input};

// Positions and values of the non-zero samples.
std::vector<std::pair<std::int64_t, float>> nonZero(
    const std::vector<float> &samples) {
  std::vector<std::pair<std::int64_t, float>> found;
  for (std::size_t t = 0; t < samples.size(); ++t)
    if (samples[t] != 0.0f) found.emplace_back(std::int64_t(t), samples[t]);
  return found;
}

// The parameter is the buffer size in frames. Each test gets a new device, already opened by the
// constructor of `ManualDevice`.
class VirtualLoopback : public ::testing::TestWithParam<int> {
 protected:
  int frames() const { return GetParam(); }
  ManualDevice device;
};

TEST_P(VirtualLoopback,
       ReturnsAnImpulseOnEachOfTheFirstTwoOutputsAfterTheRoundTrip) {
  // One impulse a channel, at positions that straddle no cycle boundary in
  // particular, with distinct values so a swap or leak shows.
  const std::int64_t at[] = {3, frames() + 5, 7, 11};
  const float value[] = {1.0f, 0.5f, 0.25f, 0.125f};
  // Outputs 2 and 3 play impulses too. If one leaked into a loopback input, it would show up as a
  // second non-zero sample there.
  device.play = [&](int c, std::int64_t t) {
    return t == at[c] ? value[c] : 0.0f;
  };
  ASSERT_TRUE(device.start(frames()));
  // The latest impulse expected back is at 4 * frames + 5, in the fifth cycle, so a sixth remains
  // to catch a late repeat.
  ASSERT_EQ(device.device.runCycles(6), 6);

  const std::int64_t roundTrip =
      device.device.latency(Direction::input, frames()) +
      device.device.latency(Direction::output, frames());
  for (int output : {vd::kOut1, vd::kOut2}) {
    SCOPED_TRACE(output);
    const auto found =
        nonZero(device.handler.recorded[kLoopbackInputs[output]]);
    // This must stop the test on failure, because the lines below index the first element.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, at[output] + roundTrip);
    EXPECT_EQ(found[0].second, value[output]);
  }
}

TEST_P(VirtualLoopback, ReturnsEverySampleInOrderAfterSilenceAtFirst) {
  device.play = [](int c, std::int64_t t) {
    return c == vd::kOut1 ? float(t + 1) : -float(t + 1);
  };
  ASSERT_TRUE(device.start(frames()));
  constexpr int kCycles = 10;
  ASSERT_EQ(device.device.runCycles(kCycles), kCycles);

  const std::int64_t roundTrip = vd::roundTripFrames(frames());
  const float sign[] = {1.0f, -1.0f};
  for (int output : {vd::kOut1, vd::kOut2}) {
    SCOPED_TRACE(output);
    const auto &back = device.handler.recorded[kLoopbackInputs[output]];
    ASSERT_EQ(back.size(), std::size_t(kCycles * frames()));
    int wrong = 0;
    for (std::int64_t t = 0; t < std::int64_t(back.size()); ++t) {
      const float expected =
          t < roundTrip ? 0.0f : sign[output] * float(t - roundTrip + 1);
      if (back[std::size_t(t)] != expected) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_P(VirtualLoopback, AnInactiveOutputLoopsBackSilenceAfterARestart) {
  device.play = [](int, std::int64_t t) { return float(t + 1); };
  ASSERT_TRUE(device.start(frames()));
  // This run leaves non-zero samples in the delay lines. If the restart kept them, the inactive
  // output would return them instead of silence.
  device.device.runCycles(5);
  device.device.stop();

  OutputFlags onlySecond{};
  onlySecond[vd::kOut2] = true;
  // `start` also replaces the handler, so the recordings hold only the second run and the played
  // ramp begins again at 1.
  ASSERT_TRUE(device.start(frames(), allOn<vd::kInputCount>(), onlySecond));
  device.device.runCycles(5);
  const auto &first = device.handler.recorded[vd::kLoopbackOut1Input];
  // The message is evaluated only when the check fails, so `front` is never called on an empty
  // vector.
  EXPECT_TRUE(nonZero(first).empty())
      << "first non-zero at " << nonZero(first).front().first;
  const auto second = nonZero(device.handler.recorded[vd::kLoopbackOut2Input]);
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.front(),
            std::make_pair(std::int64_t(vd::roundTripFrames(frames())), 1.0f));
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, VirtualLoopback,
                         ::testing::Values(64, 256, 2048));

// Both values are in samples. No case has a block longer than the line, since `read` comes before
// the `write` of the same block.
struct DelayCase {
  int length;
  int block;
};

class LoopbackDelayLine : public ::testing::TestWithParam<DelayCase> {};

TEST_P(LoopbackDelayLine, DelaysByItsLengthWhateverTheBlockSize) {
  const auto [length, block] = GetParam();
  vd::LoopbackDelay line;
  line.reset(length);
  std::vector<float> in(static_cast<std::size_t>(block));
  std::vector<float> out(in.size());
  int wrong = 0;
  for (int t0 = 0; t0 < 20 * length; t0 += block) {
    for (int i = 0; i < block; ++i) in[std::size_t(i)] = float(t0 + i + 1);
    // Reading first matters: when block and length are both 5, the read must return the previous
    // block before the write replaces it.
    line.read(out.data(), block);
    line.write(in.data(), block);
    for (int i = 0; i < block; ++i) {
      const int t = t0 + i;
      // With length 7 and block 3, the block starting at 6 straddles the end of the silence and
      // must read 0, 1, 2.
      const float expected = t < length ? 0.0f : float(t - length + 1);
      if (out[std::size_t(i)] != expected) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_P(LoopbackDelayLine, ANullBlockIsSilence) {
  const auto [length, block] = GetParam();
  vd::LoopbackDelay line;
  line.reset(length);
  std::vector<float> ones(static_cast<std::size_t>(block), 1.0f);
  std::vector<float> out(ones.size());
  for (int t = 0; t < 2 * length; t += block) line.write(ones.data(), block);
  // Null blocks have to be stored as zeros and move the line on. Were they skipped, the ones
  // written before would still be there to read.
  for (int t = 0; t < 2 * length; t += block) line.write(nullptr, block);
  line.read(out.data(), block);
  EXPECT_TRUE(
      std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
}

// 192 and 6144 are three blocks long, like the device's round trip. In 7 by 3 and 10 by 4 the
// length is no multiple of the block, so blocks don't line up with the line's end.
INSTANTIATE_TEST_SUITE_P(Shapes, LoopbackDelayLine,
                         ::testing::Values(DelayCase{192, 64}, DelayCase{7, 3},
                                           DelayCase{5, 5}, DelayCase{10, 4},
                                           DelayCase{6144, 2048}));

}  // namespace
}  // namespace quorvel::bassasio::testing
