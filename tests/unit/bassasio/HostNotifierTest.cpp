// The notifier thread costs nothing while no device runs: it sleeps until a
// post wakes it, and looks on a clock, once a second, only while cycling.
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

// While a device runs, a post from outside a cycle (a server's thread, a
// watchdog) wakes the thread at once; one from inside a cycle wakes nobody
// and is found on the once-a-second look. Between those it sleeps.
TEST(HostNotifierTest, WhileCyclingWakesForPostsAndLooksOnlyOnceASecond) {
  HostEvents events;
  HostNotifier notifier(events);
  std::atomic<int> losses{0};
  std::atomic<int> xruns{0};
  struct Counts {
    std::atomic<int> &losses, &xruns;
  } counts{losses, xruns};
  notifier.setProc(
      [](DWORD notify, void *user) {
        auto &c = *static_cast<Counts *>(user);
        if (notify == BASS_ASIO_NOTIFY_LOST) ++c.losses;
        if (notify == BASS_ASIO_NOTIFY_XRUN) ++c.xruns;
      },
      &counts);
  ASSERT_TRUE(within(1000ms, [&] { return notifier.passes() > 0; }));

  events.setCycling(true);
  std::this_thread::sleep_for(50ms);  // the wake-up the change gave
  // A poll every few milliseconds would show here several times.
  EXPECT_LE(passesDuringPause(notifier), 1u);

  {
    const DriverEvents::CycleScope inCycle(events);
    events.xruns(1);
  }
  EXPECT_TRUE(within(1500ms, [&] { return xruns > 0; }));

  const auto posted = std::chrono::steady_clock::now();
  events.deviceLost("gone");
  EXPECT_TRUE(within(1000ms, [&] { return losses > 0; }));
  // Sooner than the look could have found it, had it been held back.
  EXPECT_LT(std::chrono::steady_clock::now() - posted, 500ms);

  events.setCycling(false);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(passesDuringPause(notifier), 0u);
  notifier.setProc(nullptr, nullptr);
}

}  // namespace
}  // namespace quorvel::bassasio
