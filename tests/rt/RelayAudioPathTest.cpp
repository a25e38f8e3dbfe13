// The relay's audio path, host dispatch and driver cycle included, run as
// Start sets it up: no heap call, no mutex, no system call in 100,000
// cycles, in stereo and in mono.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <new>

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

// Called through volatile pointers so the compiler cannot elide them.
void *(*volatile g_allocate)(std::size_t) = std::malloc;
void (*volatile g_release)(void *) = std::free;
void *(*volatile g_new)(std::size_t) = ::operator new;
void (*volatile g_delete)(void *) noexcept = ::operator delete;

// What the probe must catch: two heap calls here, two inside libstdc++, and
// a lock and a try-lock.
rt_probe::Counts probeOfKnownViolations() {
  return rt_probe::countDuring([] {
    g_release(g_allocate(16));
    g_delete(g_new(16));
    std::mutex mutex;
    mutex.lock();
    mutex.unlock();
    if (mutex.try_lock()) mutex.unlock();
  });
}

class RelayAudioPath : public ::testing::TestWithParam<RelayLayout> {};

TEST_P(RelayAudioPath, CyclesNeitherAllocateNorLock) {
  RelayRig rig(GetParam());
  ASSERT_TRUE(rig.started());
  RmsRight = -1.0f;

  int cyclesRun = 0;
  const rt_probe::Counts path =
      rt_probe::countDuring([&] { cyclesRun = rig.runCycles(kCycles); });
  const rt_probe::Counts probe = probeOfKnownViolations();

  EXPECT_EQ(cyclesRun, kCycles);
  EXPECT_EQ(path.heapCalls, 0);
  EXPECT_EQ(path.mutexLocks, 0);
  EXPECT_EQ(probe.heapCalls, 4) << "the heap probe does not count";
  EXPECT_EQ(probe.mutexLocks, 2) << "the lock probe does not count";
  // Audio went through: the last output buffer carries the first input.
  EXPECT_NEAR(RmsLeft, kQuietToneRms, kLevelTolerance);
  if (GetParam() == RelayLayout::stereo)
    EXPECT_NEAR(RmsRight, kLoudToneRms, kLevelTolerance);
  else
    EXPECT_EQ(RmsRight, -1.0f);
}

TEST_P(RelayAudioPath, CyclesMakeNoSystemCall) {
  RelayRig rig(GetParam());
  ASSERT_TRUE(rig.started());
  ASSERT_EQ(rig.runCycles(1), 1);
  // The child exits with 1 + the number of the first system call made.
  EXPECT_EXIT(
      {
        if (!trapEverySystemCallButExit()) _exit(255);
        const int cyclesRun = rig.runCycles(kCycles);
        _exit(cyclesRun == kCycles ? kNoSystemCall : 254);
      },
      ::testing::ExitedWithCode(kNoSystemCall), "");
}

TEST(SyscallTrap, EndsTheProcessNamingTheCall) {
  EXPECT_EXIT(
      {
        if (!trapEverySystemCallButExit()) _exit(255);
        (void)getppid();
        _exit(kNoSystemCall);
      },
      ::testing::ExitedWithCode(1 + SYS_getppid), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, RelayAudioPath,
                         ::testing::ValuesIn(kBothLayouts), layoutTestName);

}  // namespace
}  // namespace rt_test
