// The hand-over between a JACK process thread and the thread that stops the
// device, driven without a server: a thread plays the process callback as
// fast as it can while the test starts and stops the handler. Meant for the
// thread sanitizer too: the handler's plain state is written by both sides,
// so a cycle still inside the handler after stopHandler() shows as a race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "JackCycle.h"

namespace {

constexpr int kFrames = 64;

class CountingHandler final : public asio::CycleHandler {
 public:
  void processCycle(int frames, const float *const *,
                    float *const *) noexcept override {
    ++calls;  // plain on purpose, see above
    if (frames != kFrames) ++wrongSizes;
  }
  long calls = 0;
  long wrongSizes = 0;
};

// Plays JACK's process thread: cycles back to back at a given size.
class FakeProcessThread {
 public:
  explicit FakeProcessThread(asio::jack::JackCycle &cycle) : cycle_(cycle) {}
  ~FakeProcessThread() { quit(); }

  void run(jack_nframes_t frames) {
    frames_.store(frames);
    thread_ = std::thread([this] {
      while (!quit_.load()) {
        asio::jack::JackCycle::process(frames_.load(), &cycle_);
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
  asio::jack::JackCycle &cycle_;
  std::atomic<jack_nframes_t> frames_{0};
  std::atomic<bool> quit_{false};
  std::atomic<long> cycles_{0};
  std::thread thread_;
};

TEST(JackCycle, NoCycleIsInsideTheHandlerOnceStopHandlerReturns) {
  asio::jack::JackCycle cycle;
  CountingHandler handler;
  cycle.prepare(kFrames, {}, {}, handler);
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
  EXPECT_EQ(handler.wrongSizes, 0);
}

TEST(JackCycle, ACycleOfAnotherSizeNeverReachesTheHandler) {
  asio::jack::JackCycle cycle;
  CountingHandler handler;
  cycle.prepare(kFrames, {}, {}, handler);
  FakeProcessThread process(cycle);
  process.run(kFrames);
  cycle.startHandler();
  process.letCyclesPass(2);
  process.setFrames(kFrames * 2);
  process.letCyclesPass(2);  // the last cycle at the old size is done
  cycle.stopHandler();
  const long calls = handler.calls;
  cycle.startHandler();
  process.letCyclesPass(10);
  cycle.stopHandler();
  EXPECT_EQ(handler.calls, calls);
  EXPECT_EQ(handler.wrongSizes, 0);
  process.quit();
  cycle.finish();
}

}  // namespace
