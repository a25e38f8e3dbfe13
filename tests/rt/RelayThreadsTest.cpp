// The relay's audio thread against the window's thread: the window flips
// "Input as Mono" and reads the levels while cycles run. Run under the
// thread sanitizer, this proves the two share nothing but atomics.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "AsioRelay.h"
#include "LayoutParam.h"
#include "RelayRig.h"

namespace rt_test {
namespace {

constexpr int kCycles = 20000;

class RelayThreads : public ::testing::TestWithParam<RelayLayout> {};

TEST_P(RelayThreads, WindowReadsLevelsAndFlipsMonoWhileAudioRuns) {
  RelayRig rig(GetParam());
  ASSERT_TRUE(rig.started());
  std::atomic<bool> audioDone{false};
  int cyclesRun = 0;
  std::thread audio([&] {
    cyclesRun = rig.runCycles(kCycles);
    audioDone.store(true, std::memory_order_release);
  });

  bool levelsInRange = true;
  long observations = 0;
  while (!audioDone.load(std::memory_order_acquire)) {
    MonoInput = !MonoInput;
    const float left = RmsLeft, right = RmsRight;
    levelsInRange = levelsInRange && left >= 0.0f && left <= 1.0f &&
                    right >= 0.0f && right <= 1.0f;
    ++observations;
  }
  audio.join();

  EXPECT_EQ(cyclesRun, kCycles);
  EXPECT_GT(observations, 0);
  EXPECT_TRUE(levelsInRange);
  EXPECT_GT(RmsLeft, 0.0f) << "no audio reached the output";
}

INSTANTIATE_TEST_SUITE_P(Layouts, RelayThreads,
                         ::testing::ValuesIn(kBothLayouts), layoutTestName);

}  // namespace
}  // namespace rt_test
