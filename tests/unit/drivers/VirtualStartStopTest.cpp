// Starting and stopping the virtual device: what start() accepts, which
// buffers a cycle gets, and that no cycle runs once stop() has returned.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>

#include "VirtualDeviceHarness.h"

namespace quorvel::bassasio {
// Names the pacing in test names and failure messages.
void PrintTo(VirtualPacing pacing, std::ostream *out) {
  *out << (pacing == VirtualPacing::realTime      ? "RealTime"
           : pacing == VirtualPacing::freeRunning ? "FreeRunning"
                                                  : "Manual");
}
}  // namespace quorvel::bassasio

namespace quorvel::bassasio::testing {
namespace {

// Counts cycles from the device's thread; can stop the device from within
// a given cycle.
class CountingHandler final : public CycleHandler {
 public:
  // The size is stored before the count goes up, so a test that has waited for a count reads a
  // size at least that recent. A stop from within happens while inCycle is still true.
  void processCycle(int frames, const float *const *,
                    float *const *outputs) noexcept override {
    inCycle.store(true);
    for (int c = 0; c < vd::kOutputCount; ++c)
      if (outputs[c] != nullptr) std::fill_n(outputs[c], frames, 0.0f);
    lastFrames.store(frames);
    const long count = cycles.fetch_add(1) + 1;
    if (count == stopAtCycle && device != nullptr) device->stop();
    inCycle.store(false);
  }

  std::atomic<long> cycles{0};
  std::atomic<int> lastFrames{0};
  std::atomic<bool> inCycle{false};
  // Counts start at 1, so -1 matches no cycle. This and the pointer are plain members that the
  // device's thread reads: set both before start().
  long stopAtCycle = -1;
  Driver *device = nullptr;
};

// There is no time limit, so ask only for a count that will come: with stopAtCycle at 5, waiting
// for 6 would not return.
void waitForCycles(const CountingHandler &handler, long count) {
  while (handler.cycles.load() < count) std::this_thread::yield();
}

// Long enough for several cycles at any buffer size, were any to run.
void waitSomePeriods() {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The flags are static so that they outlive the request, whatever it keeps of them.
StreamRequest everyChannel(int frames) {
  static const InputFlags inputs = allOn<vd::kInputCount>();
  static const OutputFlags outputs = allOn<vd::kOutputCount>();
  return {frames, inputs, outputs};
}

TEST(VirtualStart, AcceptsEveryPowerOfTwoInRangeAndCyclesWithIt) {
  for (int frames = 32; frames <= 2048; frames *= 2) {
    SCOPED_TRACE(frames);
    ManualDevice device;
    ASSERT_TRUE(device.start(frames));
    EXPECT_EQ(device.device.runCycles(3), 3);
    EXPECT_EQ(device.handler.framesSeen,
              (std::vector<int>{frames, frames, frames}));
  }
}

struct ActivityCase {
  const char *what;
  InputFlags inputs;
  OutputFlags outputs;
};

class VirtualActivity : public ::testing::TestWithParam<ActivityCase> {};

TEST(VirtualStart, ClosingEndsTheCyclesAndAnotherStartRunsAgain) {
  VirtualDevice device(VirtualPacing::manual);
  CountingHandler handler;
  ASSERT_TRUE(device.open());
  ASSERT_TRUE(device.start(everyChannel(256), handler));
  EXPECT_EQ(device.runCycles(2), 2);
  device.close();
  // A closed device runs nothing and says so with 0; the handler's count, still 2, confirms that
  // it was not called.
  EXPECT_EQ(device.runCycles(2), 0);
  EXPECT_EQ(handler.cycles.load(), 2);
  ASSERT_TRUE(device.open());
  ASSERT_TRUE(device.start(everyChannel(32), handler));
  EXPECT_EQ(device.runCycles(2), 2);
  EXPECT_EQ(handler.lastFrames.load(), 32);
}

TEST_P(VirtualActivity, InactiveChannelsAreNullInEveryCycle) {
  const ActivityCase c = GetParam();
  ManualDevice device;
  ASSERT_TRUE(device.start(64, c.inputs, c.outputs));
  ASSERT_EQ(device.device.runCycles(4), 4);
  for (int ch = 0; ch < vd::kInputCount; ++ch) {
    SCOPED_TRACE(ch);
    // The recording has one entry per cycle, so a pointer that was null in only some of the four
    // cycles fails as well.
    EXPECT_EQ(device.handler.inputWasNull[ch],
              std::vector<bool>(4, !c.inputs[ch]));
  }
  for (int ch = 0; ch < vd::kOutputCount; ++ch) {
    SCOPED_TRACE(ch);
    EXPECT_EQ(device.handler.outputWasNull[ch],
              std::vector<bool>(4, !c.outputs[ch]));
  }
}

// With None, the stream has no channel at all and still has to run its four cycles.
INSTANTIATE_TEST_SUITE_P(
    Masks, VirtualActivity,
    ::testing::Values(ActivityCase{"None", {}, {}},
                      ActivityCase{"All", allOn<vd::kInputCount>(),
                                   allOn<vd::kOutputCount>()},
                      ActivityCase{"StereoRelay", {true, true}, {true, true}},
                      ActivityCase{"LoopbackIntoOut4",
                                   {false, false, false, false, true, true},
                                   {false, false, false, true}},
                      ActivityCase{"Alternate",
                                   {false, true, false, true, false, true},
                                   {true, false, true, false}}),
    [](const auto &info) { return std::string(info.param.what); });

// The device is a member and the handlers are locals of each test, so the handlers are destroyed
// first. A test therefore has to stop or close the device before it ends, or the device's thread
// could call a destroyed handler.
class VirtualStop : public ::testing::TestWithParam<VirtualPacing> {
 protected:
  VirtualStop() { device.open(); }
  VirtualDevice device{GetParam()};
};

TEST_P(VirtualStop, NoCycleRunsAfterStopReturns) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    CountingHandler handler;
    ASSERT_TRUE(device.start(everyChannel(64), handler));
    // Waiting for three cycles makes sure that stop() meets a running stream; ten rounds let it
    // land at different points of a cycle.
    waitForCycles(handler, 3);
    device.stop();
    EXPECT_FALSE(handler.inCycle.load());
    const long stoppedAt = handler.cycles.load();
    waitSomePeriods();
    EXPECT_EQ(handler.cycles.load(), stoppedAt);
  }
}

TEST_P(VirtualStop, StopsWhenAskedFromWithinACycle) {
  CountingHandler handler;
  handler.device = &device;
  handler.stopAtCycle = 5;
  ASSERT_TRUE(device.start(everyChannel(64), handler));
  // The count reaches 5 before the handler calls stop(), so this wait can end while that inner
  // stop is still to come or under way. The stop() below may overlap it, and the count must still
  // stay at 5.
  waitForCycles(handler, 5);
  device.stop();
  waitSomePeriods();
  EXPECT_EQ(handler.cycles.load(), 5);

  CountingHandler again;
  ASSERT_TRUE(device.start(everyChannel(64), again)) << "and starts again";
  waitForCycles(again, 1);
  device.stop();
}

TEST_P(VirtualStop, StartsAgainAfterStopWithAnotherBufferSize) {
  CountingHandler first;
  ASSERT_TRUE(device.start(everyChannel(256), first));
  waitForCycles(first, 2);
  device.stop();

  CountingHandler second;
  ASSERT_TRUE(device.start(everyChannel(64), second));
  waitForCycles(second, 2);
  device.stop();
  EXPECT_EQ(second.lastFrames.load(), 64);
  // Read only after both streams have stopped, so the wait below looks for late cycles reaching
  // the first handler.
  const long firstStoppedAt = first.cycles.load();
  waitSomePeriods();
  EXPECT_EQ(first.cycles.load(), firstStoppedAt);
}

TEST_P(VirtualStop, StopIsSafeBeforeStartAndWhenRepeated) {
  device.stop();
  device.stop();
  CountingHandler handler;
  ASSERT_TRUE(device.start(everyChannel(128), handler));
  waitForCycles(handler, 1);
  device.stop();
  device.stop();
  const long stoppedAt = handler.cycles.load();
  waitSomePeriods();
  EXPECT_EQ(handler.cycles.load(), stoppedAt);
}

TEST_P(VirtualStop, CloseAndDestructionStopARunningDevice) {
  // Declared outside the inner block so that both counts can still be read, and late cycles still
  // seen, after the second device is gone.
  CountingHandler closed, destroyed;
  ASSERT_TRUE(device.start(everyChannel(64), closed));
  waitForCycles(closed, 2);
  device.close();
  const long closedAt = closed.cycles.load();
  {
    // Leaves its scope while running and without a stop(), so destroying it has to end the cycles.
    VirtualDevice other(GetParam());
    other.open();
    ASSERT_TRUE(other.start(everyChannel(64), destroyed));
    waitForCycles(destroyed, 2);
  }
  const long destroyedAt = destroyed.cycles.load();
  waitSomePeriods();
  EXPECT_EQ(closed.cycles.load(), closedAt);
  EXPECT_EQ(destroyed.cycles.load(), destroyedAt);
}

// Manual pacing is left out: nothing here would run its cycles, and waitForCycles() would spin for
// ever.
INSTANTIATE_TEST_SUITE_P(Threads, VirtualStop,
                         ::testing::Values(VirtualPacing::freeRunning,
                                           VirtualPacing::realTime),
                         [](const auto &info) {
                           // Goes through PrintTo() above, which is found because it stands in the
                           // enum's own namespace. Its texts become test names, so they have to
                           // stay distinct and free of spaces.
                           return ::testing::PrintToString(info.param);
                         });

TEST(VirtualManualPacing, IsTheOnlyModeThatRunsCyclesOnTheCaller) {
  VirtualDevice device(VirtualPacing::freeRunning);
  device.open();
  CountingHandler handler;
  ASSERT_TRUE(device.start(everyChannel(64), handler));
  // Cycles here belong to the device's thread, so the call runs none on the caller and returns 0.
  EXPECT_EQ(device.runCycles(3), 0);
  device.stop();
}

TEST(VirtualManualPacing, AStopFromWithinACycleEndsTheRun) {
  VirtualDevice device(VirtualPacing::manual);
  device.open();
  CountingHandler handler;
  handler.device = &device;
  handler.stopAtCycle = 4;
  ASSERT_TRUE(device.start(everyChannel(64), handler));
  // The cycle that asks for the stop still counts, so four of the ten run; the device is then
  // stopped and the second call runs none.
  EXPECT_EQ(device.runCycles(10), 4);
  EXPECT_EQ(device.runCycles(10), 0);
}

}  // namespace
}  // namespace quorvel::bassasio::testing
