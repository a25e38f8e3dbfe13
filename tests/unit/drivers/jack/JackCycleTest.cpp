// The hand-over between a JACK process thread and the thread that stops the
// device, driven without a server: a thread plays the process callback as
// fast as it can while the test starts and stops the handler. Meant for the
// thread sanitizer too: the handler's plain state is written by both sides,
// so a cycle still inside the handler after stopHandler() shows as a race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "JackCycle.h"
#include "RecordedEvents.h"

namespace {

constexpr int kFrames = 64;

constexpr int kLongestCycle = 4 * kFrames;

class CountingHandler final : public quorvel::bassasio::CycleHandler {
 public:
  void processCycle(int frames, const float *const *,
                    float *const *) noexcept override {
    ++calls;  // plain on purpose, see above
    if (frames > kLongestCycle) ++tooLong;
    lastFrames.store(frames);
  }
  long calls = 0;
  long tooLong = 0;
  std::atomic<int> lastFrames{0};
};

// Plays JACK's process thread: cycles back to back at a given size.
class FakeProcessThread {
 public:
  explicit FakeProcessThread(quorvel::bassasio::jack::JackCycle &cycle)
      : cycle_(cycle) {}
  ~FakeProcessThread() { quit(); }

  void run(jack_nframes_t frames) {
    frames_.store(frames);
    thread_ = std::thread([this] {
      while (!quit_.load()) {
        quorvel::bassasio::jack::JackCycle::process(frames_.load(), &cycle_);
        cycles_.fetch_add(1);
      }
    });
  }
  void setFrames(jack_nframes_t frames) { frames_.store(frames); }
  // Returns once at least `count` more cycles have run.
  void letCyclesPass(long count) {
    const long target = cycles_.load() + count;
    while (cycles_.load() < target) std::this_thread::yield();
  }
  // Like jack_deactivate: returns when no cycle runs any more.
  void quit() {
    quit_.store(true);
    if (thread_.joinable()) thread_.join();
  }

 private:
  quorvel::bassasio::jack::JackCycle &cycle_;
  std::atomic<jack_nframes_t> frames_{0};
  std::atomic<bool> quit_{false};
  std::atomic<long> cycles_{0};
  std::thread thread_;
};

TEST(JackCycle, NoCycleIsInsideTheHandlerOnceStopHandlerReturns) {
  quorvel::bassasio::jack::JackCycle cycle;
  CountingHandler handler;
  quorvel::bassasio::testing::RecordedEvents events;
  cycle.prepare(kLongestCycle, {}, {}, handler, events);
  FakeProcessThread process(cycle);
  process.run(kFrames);
  for (int round = 0; round < 500; ++round) {
    cycle.startHandler();
    process.letCyclesPass(2);
    cycle.stopHandler();
    const long callsAtStop = ++handler.calls;  // races if a cycle is inside
    process.letCyclesPass(2);
    ASSERT_EQ(handler.calls, callsAtStop) << "round " << round;
  }
  process.quit();
  cycle.finish();
  EXPECT_EQ(handler.tooLong, 0);
  EXPECT_EQ(events.losses, 0);
}

// The server may change its size at any time: smaller and larger cycles up
// to the longest prepared for are served as they come.
TEST(JackCycle, EverySizeUpToTheLongestReachesTheHandler) {
  quorvel::bassasio::jack::JackCycle cycle;
  CountingHandler handler;
  quorvel::bassasio::testing::RecordedEvents events;
  cycle.prepare(kLongestCycle, {}, {}, handler, events);
  FakeProcessThread process(cycle);
  process.run(kFrames);
  cycle.startHandler();
  for (jack_nframes_t frames : {32u, 128u, jack_nframes_t(kLongestCycle), 1u}) {
    SCOPED_TRACE(frames);
    process.setFrames(frames);
    process.letCyclesPass(3);  // the last cycle at the old size is done
    EXPECT_EQ(handler.lastFrames.load(), int(frames));
    EXPECT_EQ(cycle.lastCycleFrames(), int(frames));
  }
  cycle.stopHandler();
  process.quit();
  cycle.finish();
  EXPECT_EQ(events.losses, 0);
}

// Beyond the longest cycle the handler's buffers would overflow: silence,
// and the device is reported lost, once.
TEST(JackCycle, ALongerCycleIsReportedOnceAndNeverReachesTheHandler) {
  quorvel::bassasio::jack::JackCycle cycle;
  CountingHandler handler;
  quorvel::bassasio::testing::RecordedEvents events;
  cycle.prepare(kLongestCycle, {}, {}, handler, events);
  FakeProcessThread process(cycle);
  process.run(jack_nframes_t(kLongestCycle + 1));
  cycle.startHandler();
  process.letCyclesPass(10);
  cycle.stopHandler();
  process.quit();
  cycle.finish();
  EXPECT_EQ(handler.calls, 0);
  EXPECT_EQ(events.losses, 1);
  EXPECT_STREQ(events.lostReason.load(), "buffer size too large");
}

}  // namespace
