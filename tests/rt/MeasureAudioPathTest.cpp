// The measurement's audio path (round trip, dropouts) makes
// no heap call, takes no lock and calls the kernel never, while it measures
// a loop of one block correctly.
#include <gtest/gtest.h>

#include "AudioThreadProbe.h"
#include "MeasureRig.h"
#include "SyscallTrap.h"

namespace rt_test {
namespace {

using quorvel::measure::RoundTripStatus;

TEST(MeasureAudioPath, CyclesNeitherAllocateNorLockAndMeasureTheLoop) {
  MeasureRig rig;
  int cycles = 0;
  const rt_probe::Counts path =
      rt_probe::countDuring([&] { cycles = rig.runCycles(kSettledCycles); });
  EXPECT_EQ(cycles, kSettledCycles);
  EXPECT_EQ(path.heapCalls, 0);
  EXPECT_EQ(path.mutexLocks, 0);

  const auto result = rig.probe.result();
  ASSERT_EQ(result.status, RoundTripStatus::ok) << toString(result.status);
  EXPECT_NEAR(result.frames, double(MeasureRig::kBlock), 0.001);
  EXPECT_EQ(result.crossCheck.delayFrames, std::int64_t(MeasureRig::kBlock));
  EXPECT_TRUE(rig.detector.locked());
  EXPECT_EQ(rig.detector.events().size(), 0u);
}

TEST(MeasureAudioPath, CyclesMakeNoSystemCall) {
  MeasureRig rig;
  const rt_probe::SyscallVerdict verdict = rt_probe::runWithoutSystemCalls(
      [&] { return rig.runCycles(kSettledCycles) == kSettledCycles; });
  EXPECT_TRUE(verdict.clean()) << verdict.detail;
}

}  // namespace
}  // namespace rt_test
