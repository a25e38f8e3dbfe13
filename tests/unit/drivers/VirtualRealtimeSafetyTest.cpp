// The virtual device's cycle, with every channel in use, allocates nothing,
// takes no lock and makes no system call, however long it runs.
#include <gtest/gtest.h>

#include <algorithm>

#include "AudioThreadProbe.h"
#include "SyscallTrap.h"
#include "VirtualDeviceHarness.h"

namespace asio::testing {
namespace {

// Plays each loopback input back out, as a relay would; itself clean.
class PassThrough final : public CycleHandler {
 public:
  void processCycle(int frames, const float *const *inputs,
                    float *const *outputs) noexcept override {
    for (int c = 0; c < vd::kOutputCount; ++c) {
      const float *source = inputs[c % vd::kInputCount];
      std::copy_n(source, frames, outputs[c]);
    }
  }
};

class VirtualCycleSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    device.open();
    ASSERT_TRUE(device.start({256, inputs, outputs}, handler));
    device.runCycles(1);  // first touch of every buffer, outside the count
  }

  const InputFlags inputs = allOn<vd::kInputCount>();
  const OutputFlags outputs = allOn<vd::kOutputCount>();
  PassThrough handler;
  VirtualDevice device{VirtualPacing::manual};
};

TEST_F(VirtualCycleSafety, AllocatesNothingAndLocksNothing) {
  int ran = 0;
  const rt_probe::Counts counts =
      rt_probe::countDuring([&] { ran = device.runCycles(100'000); });
  EXPECT_EQ(ran, 100'000);
  EXPECT_EQ(counts.heapCalls, 0);
  EXPECT_EQ(counts.mutexLocks, 0);
}

TEST_F(VirtualCycleSafety, ProbesSeeAnAllocationAndALock) {
  const rt_probe::Counts counts = rt_probe::countKnownViolations();
  EXPECT_EQ(counts.heapCalls, rt_probe::kKnownHeapCalls);
  EXPECT_EQ(counts.mutexLocks, rt_probe::kKnownMutexLocks);
}

TEST_F(VirtualCycleSafety, MakesNoSystemCall) {
  const rt_probe::SyscallVerdict verdict = rt_probe::runWithoutSystemCalls(
      [&] { return device.runCycles(10'000) == 10'000; });
  if (!verdict.available) GTEST_SKIP() << verdict.detail;
  EXPECT_TRUE(verdict.clean()) << verdict.detail;
}

TEST_F(VirtualCycleSafety, TheSystemCallTrapCatchesOne) {
  const rt_probe::SyscallVerdict verdict = rt_probe::trapKnownSystemCall();
  if (!verdict.available) GTEST_SKIP() << verdict.detail;
  EXPECT_FALSE(verdict.clean());
  EXPECT_EQ(verdict.firstCall, rt_probe::kKnownSystemCall) << verdict.detail;
}

}  // namespace
}  // namespace asio::testing
