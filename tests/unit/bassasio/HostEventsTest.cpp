// What a driver posts reaches the application: through the notify proc on
// the host's thread, and in the status, once per device session.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ScriptedHost.h"
#include "Within.h"

namespace quorvel::bassasio::testing {
namespace {

using namespace std::chrono_literals;

// Written on the host's thread and read by the test's, so each field is atomic.
struct Notifications {
  std::atomic<int> lost{0}, reset{0}, xrun{0};
  std::atomic<DWORD> errorInside{0};
  std::atomic<std::thread::id> thread;
};

void onNotify(DWORD notify, void *user) {
  auto &seen = *static_cast<Notifications *>(user);
  seen.thread = std::this_thread::get_id();
  // The host's calls are refused here: the proc only takes note.
  BASS_ASIO_STATUS status{};
  if (!BASS_ASIO_GetStatus(&status))
    seen.errorInside = BASS_ASIO_ErrorGetCode();
  // The counters go up last: once a test sees one above zero, the thread and error fields are
  // already filled in.
  if (notify == BASS_ASIO_NOTIFY_LOST) ++seen.lost;
  if (notify == BASS_ASIO_NOTIFY_RESET) ++seen.reset;
  if (notify == BASS_ASIO_NOTIFY_XRUN) ++seen.xrun;
}

using quorvel::testing::within;

class HostEventsTest : public ScriptedHost {
 protected:
  void SetUp() override { BASS_ASIO_SetNotify(onNotify, &seen); }
  void TearDown() override {
    // The host holds a pointer to seen, so the proc is removed before the fixture's members are
    // destroyed.
    BASS_ASIO_SetNotify(nullptr, nullptr);
    ScriptedHost::TearDown();
  }
  Notifications seen;
};

TEST_F(HostEventsTest, ALossIsNotifiedOnceOnTheHostsThreadAndShownInStatus) {
  auto script = useOneDevice();
  ASSERT_TRUE(BASS_ASIO_Init(0, 0));
  ASSERT_NE(script->events, nullptr);

  script->events->deviceLost("server gone");
  // A second loss in the same session is neither notified again nor allowed to replace the first
  // reason.
  script->events->deviceLost("noticed again");
  ASSERT_TRUE(within(1000ms, [&] { return seen.lost > 0; }));
  // Gives a second notification time to arrive, so that the count of one means something.
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(seen.lost, 1);
  EXPECT_NE(seen.thread.load(), std::this_thread::get_id());
  // The GetStatus call made inside the proc was refused with this code.
  EXPECT_EQ(seen.errorInside, DWORD(BASS_ASIO_ERROR_START));

  BASS_ASIO_STATUS status{};
  ASSERT_TRUE(BASS_ASIO_GetStatus(&status));
  EXPECT_TRUE(status.lost);
  EXPECT_STREQ(status.reason, "server gone");
  EXPECT_FALSE(status.started);

  // A new session forgets it.
  BASS_ASIO_Free();
  ASSERT_TRUE(BASS_ASIO_Init(0, 0));
  ASSERT_TRUE(BASS_ASIO_GetStatus(&status));
  // Both the flag and its reason are cleared by Free and the next Init.
  EXPECT_FALSE(status.lost);
  EXPECT_STREQ(status.reason, "");
  BASS_ASIO_Free();
}

TEST_F(HostEventsTest, XrunsAddUpAndResetsAreNotified) {
  auto script = useOneDevice();
  ASSERT_TRUE(BASS_ASIO_Init(0, 0));
  script->events->xruns(2);
  script->events->xruns(0);
  script->events->xruns(1);
  script->events->resetNeeded("buffer size changed");
  // Waits for at least one xrun notification, not three: the exact total is read from the status.
  ASSERT_TRUE(within(1000ms, [&] { return seen.xrun > 0 && seen.reset > 0; }));
  BASS_ASIO_STATUS status{};
  ASSERT_TRUE(BASS_ASIO_GetStatus(&status));
  // 2 + 0 + 1: the status adds up the posted counts, not the posts.
  EXPECT_EQ(status.xruns, 3u);
  EXPECT_STREQ(status.reason, "buffer size changed");
  EXPECT_EQ(seen.lost, 0);
  BASS_ASIO_Free();
}

TEST_F(HostEventsTest, NothingIsNotifiedOnceTheProcIsRemoved) {
  auto script = useOneDevice();
  ASSERT_TRUE(BASS_ASIO_Init(0, 0));
  // Returns only when the old proc can no longer run.
  ASSERT_TRUE(BASS_ASIO_SetNotify(nullptr, nullptr));
  script->events->deviceLost("gone");
  // Long enough for a notification to have come if the old proc were still in place.
  std::this_thread::sleep_for(80ms);
  EXPECT_EQ(seen.lost, 0);
  BASS_ASIO_Free();
}

}  // namespace
}  // namespace quorvel::bassasio::testing
