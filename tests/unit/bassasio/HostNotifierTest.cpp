// The notifier thread costs nothing while no device runs: it sleeps until a
// post wakes it, and looks on a clock only while cycles may post.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "HostEvents.h"
#include "HostNotifier.h"
#include "Within.h"

namespace quorvel::bassasio {
namespace {

using namespace std::chrono_literals;

void countLosses(DWORD notify, void *user) {
  if (notify == BASS_ASIO_NOTIFY_LOST) ++*static_cast<std::atomic<int> *>(user);
}

using quorvel::testing::within;

// How often the thread looks during a pause far longer than its poll.
unsigned long passesDuringPause(const HostNotifier &notifier) {
  const unsigned long before = notifier.passes();
  std::this_thread::sleep_for(150ms);
  return notifier.passes() - before;
}

TEST(HostNotifierTest, SleepsWithNoDeviceStartedAndWakesForAPost) {
  HostEvents events;
  HostNotifier notifier(events);
  std::atomic<int> losses{0};
  notifier.setProc(countLosses, &losses);
  ASSERT_TRUE(within(1000ms, [&] { return notifier.passes() > 0; }));
  std::this_thread::sleep_for(50ms);

  EXPECT_EQ(passesDuringPause(notifier), 0u);
  events.deviceLost("gone");
  EXPECT_TRUE(within(1000ms, [&] { return losses > 0; }));
  notifier.setProc(nullptr, nullptr);
}

TEST(HostNotifierTest, LooksOnItsClockOnlyWhileCycling) {
  HostEvents events;
  HostNotifier notifier(events);
  std::atomic<int> losses{0};
  notifier.setProc(countLosses, &losses);

  events.setCycling(true);
  EXPECT_GT(passesDuringPause(notifier), 1u);
  // A post from a cycle wakes nobody; the clock finds it.
  events.deviceLost("gone");
  EXPECT_TRUE(within(1000ms, [&] { return losses > 0; }));

  events.setCycling(false);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(passesDuringPause(notifier), 0u);
  notifier.setProc(nullptr, nullptr);
}

}  // namespace
}  // namespace quorvel::bassasio
