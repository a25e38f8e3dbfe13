// The dropout test hook: every N-th cycle is skipped as a real xrun would
// be. The handler misses that period, what it would have played never
// comes back on the loopback inputs, the stream position moves on, and one
// xrun is reported for each.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "VirtualDeviceHarness.h"

namespace quorvel::bassasio::testing {
namespace {

constexpr int kFrames = 64;

struct DropoutCase {
  int every;
  int cycles;
};

class VirtualDropouts : public ::testing::TestWithParam<DropoutCase> {};

// The stream cycles a skip hook of `every` skips among the first `cycles`.
std::set<int> skippedCycles(int every, int cycles) {
  std::set<int> skipped;
  if (every > 0)
    for (int c = every; c < cycles; c += every) skipped.insert(c);
  return skipped;
}

TEST_P(VirtualDropouts, SkipCyclesKTimesNAndReportEachAsAnXrun) {
  const auto [every, cycles] = GetParam();
  ManualDevice device;
  device.play = [](int, std::int64_t) { return 1.0f; };
  device.set("test-skip-cycle-every", std::to_string(every));
  ASSERT_TRUE(device.start(kFrames));
  ASSERT_EQ(device.device.runCycles(cycles), cycles)
      << "a skipped cycle still counts as run";

  const std::set<int> skipped = skippedCycles(every, cycles);
  EXPECT_EQ(device.events.xrunCount.load(), skipped.size());
  const int delivered = cycles - int(skipped.size());
  ASSERT_EQ(device.handler.framesSeen.size(), std::size_t(delivered));

  // Delivered cycles in order, with the stream cycle each one is.
  const auto &loop = device.handler.recorded[vd::kLoopbackOut1Input];
  ASSERT_EQ(loop.size(), std::size_t(delivered * kFrames));
  int call = 0;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    if (skipped.count(cycle)) continue;
    SCOPED_TRACE(cycle);
    // The round trip is three cycles: the loopback of cycle c returns what
    // cycle c - 3 played, and silence if that one was skipped.
    const int source = cycle - 3;
    const float expected = source < 0 || skipped.count(source) ? 0.0f : 1.0f;
    for (int i = 0; i < kFrames; ++i)
      ASSERT_EQ(loop[std::size_t(call * kFrames + i)], expected) << i;
    ++call;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Periods, VirtualDropouts,
    ::testing::Values(DropoutCase{0, 20}, DropoutCase{5, 21},
                      DropoutCase{7, 50}, DropoutCase{2, 12}, DropoutCase{1, 6},
                      DropoutCase{100, 99}),
    [](const auto &info) {
      return "Every" + std::to_string(info.param.every) + "In" +
             std::to_string(info.param.cycles);
    });

TEST(VirtualDropouts, TheStreamPositionMovesOnThroughASkip) {
  // At 32 frames the tone's 64-sample period shows where in the stream a
  // cycle lies: after a skipped cycle the tone goes on half a period later.
  ManualDevice device;
  device.set("test-skip-cycle-every", "3");
  ASSERT_TRUE(device.start(32));
  ASSERT_EQ(device.device.runCycles(7), 7);  // cycles 3 and 6 skipped
  ManualDevice reference;
  ASSERT_TRUE(reference.start(32));
  ASSERT_EQ(reference.device.runCycles(7), 7);

  const auto &tone = device.handler.recorded[vd::kQuietToneInput];
  const auto &full = reference.handler.recorded[vd::kQuietToneInput];
  const int delivered[] = {0, 1, 2, 4, 5};
  ASSERT_EQ(tone.size(), std::size_t(5 * 32));
  for (int call = 0; call < 5; ++call)
    for (int i = 0; i < 32; ++i)
      ASSERT_EQ(tone[std::size_t(call * 32 + i)],
                full[std::size_t(delivered[call] * 32 + i)])
          << "call " << call << " frame " << i;
}

TEST(VirtualDropouts, TheHookCountsFromTheStartAndAppliesAtOnce) {
  ManualDevice device;
  ASSERT_TRUE(device.start(kFrames));
  ASSERT_EQ(device.device.runCycles(10), 10);
  EXPECT_EQ(device.events.xrunCount.load(), 0u);
  EXPECT_EQ(device.device.applySetting("test-skip-cycle-every", "4"),
            SettingApplied::now);
  ASSERT_EQ(device.device.runCycles(10), 10);  // cycles 12 and 16 skipped
  EXPECT_EQ(device.events.xrunCount.load(), 2u);
  EXPECT_EQ(device.handler.framesSeen.size(), 18u);
  device.set("test-skip-cycle-every", "0");
  ASSERT_EQ(device.device.runCycles(10), 10);
  EXPECT_EQ(device.events.xrunCount.load(), 2u);
}

}  // namespace
}  // namespace quorvel::bassasio::testing
