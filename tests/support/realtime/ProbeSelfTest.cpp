// The probes' own proof, compiled into every test that links them: each
// executable shows that its counting sees an allocation and a lock, and that
// its system-call trap catches a call, so a clean result of its audio-path
// tests cannot come from a probe that does not count.
#include <gtest/gtest.h>

#include "AudioThreadProbe.h"
#include "SyscallTrap.h"

namespace {

TEST(RealtimeProbes, CountAKnownAllocationAndLock) {
  const rt_probe::Counts counts = rt_probe::countKnownViolations();
  EXPECT_EQ(counts.heapCalls, rt_probe::kKnownHeapCalls);
  EXPECT_EQ(counts.mutexLocks, rt_probe::kKnownMutexLocks);
}

TEST(RealtimeProbes, TrapAKnownSystemCall) {
  const rt_probe::SyscallVerdict verdict = rt_probe::trapKnownSystemCall();
  ASSERT_TRUE(verdict.available) << verdict.detail;
  EXPECT_FALSE(verdict.clean());
  EXPECT_EQ(verdict.firstCall, rt_probe::kKnownSystemCall) << verdict.detail;
}

}  // namespace
