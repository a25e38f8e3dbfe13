// The relay's audio path, host dispatch and driver cycle included, run as
// Start sets it up: no heap call, no mutex, no system call in 100,000
// cycles, in stereo and in mono; also with the virtual device's meter test
// settings, whose skipped cycles post xruns through the host.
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

  EXPECT_EQ(cyclesRun, kCycles);
  EXPECT_EQ(path.heapCalls, 0);
  EXPECT_EQ(path.mutexLocks, 0);
  // Audio went through: the last output buffer carries the first input.
  EXPECT_NEAR(RmsLeft, kQuietToneRms, kLevelTolerance);
  if (GetParam() == RelayLayout::stereo)
    EXPECT_NEAR(RmsRight, kLoudToneRms, kLevelTolerance);
  else
    // Mono, and lone ends measured as the one channel each is, leave the
    // right meter alone.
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

// The settings a round-trip meter and the quality figures are tested with,
// applied between cycles:
// the cycles follow them (a new delay filter, noise, dropouts reported as
// xruns to the host) without leaving the real-time rules.
void applyMeterTestSettings(RelayRig &rig) {
  ASSERT_TRUE(rig.setDeviceSetting("loopback-delay", "12.37"));
  ASSERT_TRUE(rig.setDeviceSetting("loopback-noise", "-60 dBFS"));
  ASSERT_TRUE(rig.setDeviceSetting("loopback-polarity", "inverted"));
  ASSERT_TRUE(rig.setDeviceSetting("test-skip-cycle-every", "5"));
  ASSERT_TRUE(rig.setDeviceSetting("loopback-lowpass", "10000"));
  ASSERT_TRUE(rig.setDeviceSetting("loopback-distortion-a2", "0.001"));
  ASSERT_TRUE(rig.setDeviceSetting("loopback-distortion-a3", "0.001"));
  ASSERT_TRUE(rig.setDeviceSetting("loopback-crosstalk", "-60"));
}

DWORD xrunsSinceInit() {
  BASS_ASIO_STATUS status{};
  return BASS_ASIO_GetStatus(&status) ? status.xruns : 0;
}

TEST_P(RelayAudioPath, CyclesWithMeterTestSettingsNeitherAllocateNorLock) {
  RelayRig rig(GetParam());
  ASSERT_TRUE(rig.started());
  ASSERT_EQ(rig.runCycles(1), 1);
  applyMeterTestSettings(rig);

  int cyclesRun = 0;
  const rt_probe::Counts path =
      rt_probe::countDuring([&] { cyclesRun = rig.runCycles(kCycles); });
  EXPECT_EQ(cyclesRun, kCycles);
  EXPECT_EQ(path.heapCalls, 0);
  EXPECT_EQ(path.mutexLocks, 0);
  EXPECT_EQ(xrunsSinceInit(), DWORD(kCycles / 5)) << "cycles 5, 10, ...";
}

TEST_P(RelayAudioPath, CyclesWithMeterTestSettingsMakeNoSystemCall) {
  RelayRig rig(GetParam());
  ASSERT_TRUE(rig.started());
  ASSERT_EQ(rig.runCycles(1), 1);
  applyMeterTestSettings(rig);
  const rt_probe::SyscallVerdict verdict = rt_probe::runWithoutSystemCalls(
      [&] { return rig.runCycles(kCycles) == kCycles; });
  EXPECT_TRUE(verdict.clean()) << verdict.detail;
}

INSTANTIATE_TEST_SUITE_P(Layouts, RelayAudioPath,
                         ::testing::ValuesIn(kBothLayouts), layoutTestName);

}  // namespace
}  // namespace rt_test
