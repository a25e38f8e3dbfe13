// Driver.h's obligations, tested on whichever driver the rig factory of
// this executable makes: the figures of each state, null buffers for the
// channels not asked for, cycle lengths within the bounds, no cycle once
// stop() or close() has returned, and events reported to the sink the host
// attached, from whatever thread notices them.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <thread>

#include "BufferGrid.h"
#include "DriverContract.h"
#include "RecordedEvents.h"

namespace quorvel::bassasio::contract {
namespace {

using namespace std::chrono_literals;

// Long enough for a loaded machine; a passing test never waits this long.
constexpr auto kDeadline = 10s;
constexpr long kCycles = 20;

template <class Condition>
bool waitFor(Condition condition,
             std::chrono::steady_clock::duration limit = kDeadline) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Per channel whether it is asked for, with the storage a span needs.
class ChannelFlags {
 public:
  // Every channel, or every other one beginning with the first (`firstOn`)
  // or the second.
  static ChannelFlags all(int count) { return ChannelFlags(count, 1, true); }
  static ChannelFlags alternate(int count, bool firstOn) {
    return ChannelFlags(count, 2, firstOn);
  }
  std::span<const bool> span() const { return {flags_.get(), count_}; }
  bool on(int channel) const { return flags_[std::size_t(channel)]; }
  bool any() const {
    return std::find(flags_.get(), flags_.get() + count_, true) !=
           flags_.get() + count_;
  }

 private:
  ChannelFlags(int count, int every, bool firstOn)
      : count_(std::size_t(std::max(count, 0))), flags_(new bool[count_ + 1]) {
    for (std::size_t c = 0; c < count_; ++c)
      flags_[c] = (c % std::size_t(every) == 0) == firstOn || every == 1;
  }
  std::size_t count_;
  std::unique_ptr<bool[]> flags_;
};

// Checks every cycle against the request: a buffer for each channel asked
// for, null for the others, and a length within 1..longest. Writes every
// output it is given in full, as the contract asks of a handler.
class CheckingHandler final : public CycleHandler {
 public:
  CheckingHandler(const ChannelFlags &inputs, const ChannelFlags &outputs,
                  int inputCount, int outputCount)
      : inputs_(inputs),
        outputs_(outputs),
        inputCount_(inputCount),
        outputCount_(outputCount) {}

  void processCycle(int frames, const float *const *inputs,
                    float *const *outputs) noexcept override {
    inside_.store(true);
    long wrong = 0;
    for (int c = 0; c < inputCount_; ++c)
      if ((inputs[c] != nullptr) != inputs_.on(c)) ++wrong;
    for (int c = 0; c < outputCount_; ++c) {
      if ((outputs[c] != nullptr) != outputs_.on(c)) ++wrong;
      if (outputs[c]) std::fill_n(outputs[c], std::max(frames, 0), 0.0f);
    }
    wrongBuffers_.fetch_add(wrong);
    shortest_.store(std::min(shortest_.load(), frames));
    longest_.store(std::max(longest_.load(), frames));
    cycles_.fetch_add(1);
    inside_.store(false);
  }

  long cycles() const { return cycles_.load(); }
  bool inside() const { return inside_.load(); }
  long wrongBuffers() const { return wrongBuffers_.load(); }
  int shortest() const { return shortest_.load(); }
  int longest() const { return longest_.load(); }

 private:
  const ChannelFlags &inputs_;
  const ChannelFlags &outputs_;
  const int inputCount_, outputCount_;
  std::atomic<long> cycles_{0};
  std::atomic<bool> inside_{false};
  std::atomic<long> wrongBuffers_{0};
  std::atomic<int> shortest_{INT_MAX};
  std::atomic<int> longest_{0};
};

int channels(const Driver &driver, Direction direction) {
  return driver.channelCount(direction);
}

// A started driver with the channels the request flags, checked each cycle.
struct Started {
  Started(Driver &driver, ChannelFlags in, ChannelFlags out)
      : inputs(std::move(in)),
        outputs(std::move(out)),
        frames(driver.bufferSizes().preferred),
        handler(inputs, outputs, channels(driver, Direction::input),
                channels(driver, Direction::output)) {
    started = driver.start({frames, inputs.span(), outputs.span()}, handler);
  }
  ChannelFlags inputs, outputs;
  int frames;
  CheckingHandler handler;
  bool started = false;
};

Started startWithEveryChannel(Driver &driver) {
  return Started(driver, ChannelFlags::all(channels(driver, Direction::input)),
                 ChannelFlags::all(channels(driver, Direction::output)));
}

// Settings are described in every state; a choice's value is one of its
// choices once the device is open; closed, where a figure it reads from
// the device is not known yet, it may be empty (the panel then selects
// none), but never a value that is none of the choices.
void expectSettings(const Driver &driver, bool open) {
  for (const Setting &setting : driver.settings()) {
    EXPECT_FALSE(setting.id.empty());
    EXPECT_EQ(
        setting.id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"),
        std::string::npos)
        << setting.id;
    if (setting.kind == Setting::Kind::choice &&
        (open || !setting.value.empty())) {
      EXPECT_NE(std::find(setting.choices.begin(), setting.choices.end(),
                          setting.value),
                setting.choices.end())
          << setting.id << " = " << setting.value;
    }
  }
}

void expectClosedFigures(const Driver &driver) {
  EXPECT_FALSE(driver.typeId().empty());
  (void)driver.name();
  expectSettings(driver, false);
}

void expectOpenFigures(const Driver &driver) {
  expectSettings(driver, true);
  const int inputs = driver.channelCount(Direction::input);
  const int outputs = driver.channelCount(Direction::output);
  EXPECT_GE(inputs, 0);
  EXPECT_GE(outputs, 0);
  EXPECT_GT(inputs + outputs, 0);
  for (int c = 0; c < inputs; ++c)
    (void)driver.channelName(Direction::input, c);
  for (int c = 0; c < outputs; ++c)
    (void)driver.channelName(Direction::output, c);
  EXPECT_GT(driver.sampleRate(), 0.0);
  const BufferSizes sizes = driver.bufferSizes();
  EXPECT_GE(sizes.minimum, 1);
  EXPECT_GE(sizes.maximum, sizes.minimum);
  EXPECT_GE(sizes.granularity, kPowersOfTwo);
  EXPECT_TRUE(offersBufferSize(sizes, sizes.preferred))
      << sizes.minimum << ".." << sizes.maximum << " by " << sizes.granularity
      << ", preferred " << sizes.preferred;
  EXPECT_GE(driver.maximumCycleFrames(sizes.preferred), sizes.preferred);
  EXPECT_GE(driver.latency(Direction::input, sizes.preferred), 0);
  EXPECT_GE(driver.latency(Direction::output, sizes.preferred), 0);
}

}  // namespace

void DriverContract::SetUp() {
  rig_ = GetParam().make();
  ASSERT_NE(rig_, nullptr);
  driver_ = rig_->driver();
  ASSERT_NE(driver_, nullptr) << "the rig did not come up";
}

void DriverContract::TearDown() {
  close();
  rig_.reset();
}

bool DriverContract::open() {
  open_ = driver_->open();
  return open_;
}

void DriverContract::close() {
  if (open_) driver_->close();
  open_ = false;
}

TEST_P(DriverContract, FiguresAreValidInEachState) {
  expectClosedFigures(*driver_);
  ASSERT_TRUE(open());
  expectOpenFigures(*driver_);
  const int inputs = driver_->channelCount(Direction::input);
  const int outputs = driver_->channelCount(Direction::output);

  Started run = startWithEveryChannel(*driver_);
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(waitFor([&] { return run.handler.cycles() >= kCycles; }));
  expectOpenFigures(*driver_);
  // Counts do not change while started.
  EXPECT_EQ(driver_->channelCount(Direction::input), inputs);
  EXPECT_EQ(driver_->channelCount(Direction::output), outputs);
  const int now = driver_->currentCycleFrames(run.frames);
  EXPECT_GE(now, 1);
  EXPECT_LE(now, driver_->maximumCycleFrames(run.frames));
  expectClosedFigures(*driver_);

  driver_->stop();
  expectOpenFigures(*driver_);
  close();
  expectClosedFigures(*driver_);
}

TEST_P(DriverContract, ChannelsNotAskedForGetNullBuffers) {
  ASSERT_TRUE(open());
  const int inputs = channels(*driver_, Direction::input);
  const int outputs = channels(*driver_, Direction::output);
  // Every other channel, the first input and the second output onwards; a
  // device with one output keeps it, so at least one channel is asked for.
  ChannelFlags outputFlags = outputs > 1
                                 ? ChannelFlags::alternate(outputs, false)
                                 : ChannelFlags::all(outputs);
  Started run(*driver_, ChannelFlags::alternate(inputs, true),
              std::move(outputFlags));
  ASSERT_TRUE(run.inputs.any() || run.outputs.any());
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(waitFor([&] { return run.handler.cycles() >= kCycles; }));
  driver_->stop();
  EXPECT_EQ(run.handler.wrongBuffers(), 0);
}

TEST_P(DriverContract, CyclesLastFromOneFrameToTheLongestAllowed) {
  ASSERT_TRUE(open());
  Started run = startWithEveryChannel(*driver_);
  ASSERT_TRUE(run.started);
  const int longest = driver_->maximumCycleFrames(run.frames);
  ASSERT_TRUE(waitFor([&] { return run.handler.cycles() >= kCycles; }));
  driver_->stop();
  EXPECT_GE(run.handler.shortest(), 1);
  EXPECT_LE(run.handler.longest(), longest);
}

// Stopped by stop(), or by close() of a started driver.
TEST_P(DriverContract, NoCycleRunsOnceStoppedOrClosed) {
  for (const bool byClose : {false, true}) {
    SCOPED_TRACE(byClose ? "close()" : "stop()");
    ASSERT_TRUE(open());
    Started run = startWithEveryChannel(*driver_);
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(waitFor([&] { return run.handler.cycles() >= kCycles; }));
    if (byClose)
      close();
    else
      driver_->stop();
    EXPECT_FALSE(run.handler.inside());
    const long cycles = run.handler.cycles();
    // Several periods of every driver here.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(run.handler.cycles(), cycles);
    if (!byClose) close();
  }
}

// What the device reports reaches the sink the host attached, whichever
// thread noticed it, and the driver still stops and closes afterwards.
TEST_P(DriverContract, EventsReachTheAttachedSinkFromAnyThread) {
  testing::RecordedEvents events;
  driver_->attach(events);
  ASSERT_TRUE(open());
  Started run = startWithEveryChannel(*driver_);
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(waitFor([&] { return run.handler.cycles() >= kCycles; }));
  const Provoked provoked = rig_->provoke();
  if (provoked == Provoked::nothing) {
    driver_->stop();
    GTEST_SKIP() << "this rig cannot make its device report anything";
  }
  EXPECT_TRUE(waitFor([&] {
    switch (provoked) {
      case Provoked::xruns:
        return events.xrunCount.load() > 0;
      case Provoked::reset:
        return events.resets.load() > 0;
      case Provoked::loss:
        return events.lost();
      case Provoked::nothing:
        break;
    }
    return false;
  }));
  if (provoked == Provoked::reset) {
    EXPECT_NE(events.resetReason.load(), nullptr);
  }
  if (provoked == Provoked::loss) {
    EXPECT_NE(events.lostReason.load(), nullptr);
  }
  driver_->stop();
  EXPECT_FALSE(run.handler.inside());
  close();
}

}  // namespace quorvel::bassasio::contract
