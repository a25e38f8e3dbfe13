// When a silent device counts as lost: on made-up clock readings, so
// nothing here waits.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <vector>

#include "StallWatch.h"

namespace quorvel::bassasio::alsa {
namespace {

using namespace std::chrono_literals;
using Clock = StallWatch::Clock;

struct StallCase {
  const char *what;
  std::chrono::milliseconds base;
  // Pauses the device came back from, one after the other.
  std::vector<std::chrono::milliseconds> pauses;
  // Silence since the last frames, and whether that is a lost device.
  std::chrono::milliseconds silence;
  bool lost;
};

void PrintTo(const StallCase &c, std::ostream *os) { *os << c.what; }

class StallWatchTest : public ::testing::TestWithParam<StallCase> {};

TEST_P(StallWatchTest, ALongerSilenceThanTheDeviceCameBackFromIsLost) {
  const StallCase c = GetParam();
  StallWatch watch;
  Clock::time_point now{};
  watch.restart(c.base, now);
  for (auto pause : c.pauses) {
    now += pause;
    watch.delivered(now);
  }
  EXPECT_EQ(watch.stalled(now + c.silence), c.lost) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Silences, StallWatchTest,
    ::testing::Values(
        StallCase{
            "quiet device, short silence", 500ms, {5ms, 5ms}, 400ms, false},
        StallCase{"quiet device, silence past the base",
                  500ms,
                  {5ms, 5ms},
                  600ms,
                  true},
        StallCase{"nothing delivered yet", 500ms, {}, 600ms, true},
        StallCase{"a long period's base", 800ms, {20ms}, 700ms, false},
        // Under load the rig's server paused 0.36 s and went on.
        StallCase{"came back from 360 ms: 1.2 s is a pause",
                  500ms,
                  {5ms, 360ms, 5ms},
                  1200ms,
                  false},
        StallCase{"came back from 360 ms: 1.5 s is lost",
                  500ms,
                  {5ms, 360ms, 5ms},
                  1500ms,
                  true},
        StallCase{
            "long pauses allow at most 2 s", 500ms, {1900ms}, 2100ms, true},
        StallCase{"a pause shorter than the base changes nothing",
                  500ms,
                  {100ms},
                  600ms,
                  true}));

// A restart waits for the streams' first frames: that wait is not a pause
// the device came back from.
TEST(StallWatch, TheWaitAfterARestartIsNoPause) {
  StallWatch watch;
  Clock::time_point now{};
  watch.restart(500ms, now);
  now += 5ms;
  watch.delivered(now);
  now += 1000ms;
  watch.resume(now);
  now += 5ms;
  watch.delivered(now);
  EXPECT_EQ(watch.limit(), std::chrono::nanoseconds(500ms));
  EXPECT_TRUE(watch.stalled(now + 600ms));
}

}  // namespace
}  // namespace quorvel::bassasio::alsa
