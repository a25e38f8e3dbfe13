// The relay's audio path, host dispatch and driver cycle included, run as
// Start sets it up: no heap call, no mutex, no system call in 100,000
// cycles, in stereo and in mono.
#include <gtest/gtest.h>

#include "AsioRelay.h"
#include "AudioThreadProbe.h"
#include "LayoutParam.h"
#include "RelayRig.h"
#include "SyscallTrap.h"

namespace rt_test {
namespace {

constexpr int kCycles = 100000;
// Levels of the virtual device's first two inputs (-20 and -12 dBFS tones).
constexpr float kQuietToneRms = 0.1f;
constexpr float kLoudToneRms = 0.25118864f;
constexpr float kLevelTolerance = 1e-4f;

class RelayAudioPath : public ::testing::TestWithParam<RelayLayout> {};

TEST_P(RelayAudioPath, CyclesNeitherAllocateNorLock) {
  RelayRig rig(GetParam());
  ASSERT_TRUE(rig.started());
  RmsRight = -1.0f;

  int cyclesRun = 0;
  const rt_probe::Counts path =
      rt_probe::countDuring([&] { cyclesRun = rig.runCycles(kCycles); });
  const rt_probe::Counts probe = rt_probe::countKnownViolations();

  EXPECT_EQ(cyclesRun, kCycles);
  EXPECT_EQ(path.heapCalls, 0);
  EXPECT_EQ(path.mutexLocks, 0);
  EXPECT_EQ(probe.heapCalls, rt_probe::kKnownHeapCalls)
      << "the heap probe does not count";
  EXPECT_EQ(probe.mutexLocks, rt_probe::kKnownMutexLocks)
      << "the lock probe does not count";
  // Audio went through: the last output buffer carries the first input.
  EXPECT_NEAR(RmsLeft, kQuietToneRms, kLevelTolerance);
  if (GetParam() == RelayLayout::stereo)
    EXPECT_NEAR(RmsRight, kLoudToneRms, kLevelTolerance);
  else if (GetParam() == RelayLayout::loneEnds)
    // The lone output's samples measured in pairs: the tone's odd samples.
    EXPECT_NEAR(RmsRight, kQuietToneRms, kLevelTolerance);
  else
    EXPECT_EQ(RmsRight, -1.0f);
}

TEST_P(RelayAudioPath, CyclesMakeNoSystemCall) {
  RelayRig rig(GetParam());
  ASSERT_TRUE(rig.started());
  ASSERT_EQ(rig.runCycles(1), 1);
  const rt_probe::SyscallVerdict verdict = rt_probe::runWithoutSystemCalls(
      [&] { return rig.runCycles(kCycles) == kCycles; });
  EXPECT_TRUE(verdict.clean()) << verdict.detail;
}

TEST(SyscallTrap, NamesTheFirstCall) {
  const rt_probe::SyscallVerdict verdict = rt_probe::trapKnownSystemCall();
  ASSERT_TRUE(verdict.available) << verdict.detail;
  EXPECT_EQ(verdict.firstCall, rt_probe::kKnownSystemCall) << verdict.detail;
  EXPECT_FALSE(verdict.clean());
}

INSTANTIATE_TEST_SUITE_P(Layouts, RelayAudioPath,
                         ::testing::ValuesIn(kBothLayouts), layoutTestName);

}  // namespace
}  // namespace rt_test
