// The virtual device's cycle, with every channel in use, allocates nothing,
// takes no lock and makes no system call, however long it runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "RealtimeProbe.h"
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
  const ProbeCounts counts =
      countWhile([&] { ran = device.runCycles(100'000); });
  EXPECT_EQ(ran, 100'000);
  EXPECT_EQ(counts.allocations, 0);
  EXPECT_EQ(counts.locks, 0);
}

TEST_F(VirtualCycleSafety, ProbesSeeAnAllocationAndALock) {
  const ProbeCounts counts = countWhile([] {
    void *volatile kept = std::malloc(64);
    std::free(kept);
    std::mutex mutex;
    std::lock_guard lock(mutex);
  });
  EXPECT_GE(counts.allocations, 1);
  EXPECT_GE(counts.locks, 1);
}

TEST_F(VirtualCycleSafety, MakesNoSystemCall) {
  const SyscallVerdict verdict =
      runWithoutSystemCalls([&] { device.runCycles(10'000); });
  if (!verdict.available) GTEST_SKIP() << verdict.detail;
  EXPECT_TRUE(verdict.clean) << verdict.detail;
}

TEST_F(VirtualCycleSafety, TheSystemCallTrapCatchesOne) {
  const SyscallVerdict verdict = runWithoutSystemCalls([] { (void)getpid(); });
  if (!verdict.available) GTEST_SKIP() << verdict.detail;
  EXPECT_FALSE(verdict.clean);
}

}  // namespace
}  // namespace asio::testing
