// quorvel-probe's audio path (virtual device cycle, host dispatch, the
// probe's loop callback, the meters) makes no heap call, takes no lock and
// calls the kernel never, while it measures the device's loopback: the
// probe's own session and loops on the virtual device paced by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "AudioThreadProbe.h"
#include "DeviceSession.h"
#include "DriverRegistry.h"
#include "DropoutLoop.h"
#include "DropoutRunner.h"
#include "DropoutTone.h"
#include "ForwardingDriver.h"
#include "QualityLoop.h"
#include "QualityProgram.h"
#include "RoundTripLoop.h"
#include "SyscallTrap.h"
#include "VirtualDevice.h"

namespace rt_test {
namespace {

using namespace quorvel::probe;

// Hands the host a device the test keeps, to run its cycles by hand.
class BorrowedDriver final
    : public quorvel::bassasio::testing::ForwardingDriver {
 public:
  using ForwardingDriver::ForwardingDriver;
  bool open() override {
    attachInner();
    return ForwardingDriver::open();
  }
};

constexpr int kFrames = 64;
// Three seconds at 48 kHz: the round trip has settled.
constexpr int kCycles = 3 * 48000 / kFrames;

class ProbeAudioPath : public testing::Test {
 protected:
  void SetUp() override {
    quorvel::bassasio::setDriverDiscovery([this] {
      quorvel::bassasio::DriverList devices;
      devices.push_back(std::make_unique<BorrowedDriver>(device_));
      return devices;
    });
  }
  void TearDown() override {
    session_.reset();
    quorvel::bassasio::setDriverDiscovery({});
  }

  bool open(std::vector<SettingAssignment> settings) {
    std::string error;
    session_ = std::make_unique<DeviceSession>(false);
    const bool opened =
        session_->open({0, "virtual", "virtual"}, settings, &error);
    EXPECT_TRUE(opened) << error;
    return opened;
  }
  bool start(ProbeLoop &loop) {
    std::string error;
    const bool started =
        session_->start(kFrames, 0, 4, loop, &error).has_value();
    EXPECT_TRUE(started) << error;
    return started;
  }

  quorvel::bassasio::VirtualDevice device_{
      quorvel::bassasio::VirtualPacing::manual};
  std::unique_ptr<DeviceSession> session_;
};

TEST_F(ProbeAudioPath, RoundTripCyclesNeitherAllocateNorLockAndMeasure) {
  ASSERT_TRUE(open({{"loopback-delay", "12.37"}}));
  RoundTripLoop loop;
  ASSERT_TRUE(loop.prepare(48000));
  loop.arm();
  ASSERT_TRUE(start(loop));
  int cycles = 0;
  const rt_probe::Counts path =
      rt_probe::countDuring([&] { cycles = device_.runCycles(kCycles); });
  EXPECT_EQ(cycles, kCycles);
  EXPECT_EQ(path.heapCalls, 0);
  EXPECT_EQ(path.mutexLocks, 0);
  const quorvel::measure::RoundTripResult result = loop.result();
  ASSERT_TRUE(result.hasFigure) << toString(result.status);
  EXPECT_NEAR(result.frames, 3 * kFrames + 12.37, 0.001);
}

// Listening on every input of the device: a measurement per input, the
// signal found where it came back, and still no heap call and no lock.
TEST_F(ProbeAudioPath, EveryInputCyclesNeitherAllocateNorLockAndFindTheLoop) {
  ASSERT_TRUE(open({{"loopback-delay", "12.37"}}));
  RoundTripLoop loop;
  const std::vector<int> inputs = {5, 0, 1, 2, 3, 4};
  ASSERT_TRUE(loop.prepare(48000, inputs));
  loop.arm();
  std::string error;
  ASSERT_TRUE(session_->start(kFrames, 0, inputs, loop, &error)) << error;
  int cycles = 0;
  const rt_probe::Counts path =
      rt_probe::countDuring([&] { cycles = device_.runCycles(kCycles); });
  EXPECT_EQ(cycles, kCycles);
  EXPECT_EQ(path.heapCalls, 0);
  EXPECT_EQ(path.mutexLocks, 0);
  // Output 0 comes back on input 4 (slot 5) alone.
  for (std::size_t slot = 0; slot + 1 < inputs.size(); ++slot)
    EXPECT_NE(loop.phase(slot).status, quorvel::measure::RoundTripStatus::ok)
        << "input " << inputs[slot];
  const quorvel::measure::RoundTripResult result = loop.result(5);
  ASSERT_TRUE(result.hasFigure) << toString(result.status);
  EXPECT_NEAR(result.frames, 3 * kFrames + 12.37, 0.001);
}

// The quality program on both loops, through every impairment of the
// device: played and recorded without a heap call or a lock, and what came
// back is what was played (the loop is clean apart from its delay).
TEST_F(ProbeAudioPath, QualityCyclesNeitherAllocateNorLockAndRecord) {
  // The low-pass's state runs on the cycle too; at 100 kHz it leaves the
  // audio band alone, so the comparison below stays tight.
  ASSERT_TRUE(open({{"loopback-lowpass", "100000"},
                    {"loopback-distortion-a2", "0.001"},
                    {"loopback-crosstalk", "-60"},
                    {"loopback-noise", "-100 dBFS"}}));
  const auto program =
      buildQualityProgram(48000, QualitySelection{}, QualityLevels{}, 2);
  ASSERT_TRUE(program);
  const std::size_t delay = 3 * kFrames;
  QualityLoop loop;
  loop.prepare(program->outputs, {0, 1}, {4, 5}, program->frames() + delay);
  loop.arm();
  std::string error;
  ASSERT_TRUE(session_->start(kFrames, {0, 1}, {4, 5}, loop, &error)) << error;
  const int cycles = int((program->frames() + delay) / kFrames) + 1;
  int ran = 0;
  const rt_probe::Counts path =
      rt_probe::countDuring([&] { ran = device_.runCycles(cycles); });
  EXPECT_EQ(ran, cycles);
  EXPECT_EQ(path.heapCalls, 0);
  EXPECT_EQ(path.mutexLocks, 0);
  ASSERT_EQ(loop.recordedFrames(), loop.recordFrames());
  // Each loop returns its own output, barely changed: the distortion and
  // the crosstalk add 0.001 of it at most, the noise 2e-5.
  for (std::size_t slot = 0; slot < 2; ++slot) {
    double worst = 0;
    for (std::size_t t = 0; t < program->frames(); ++t)
      worst = std::max(worst, double(std::abs(loop.recording(slot)[t + delay] -
                                              program->outputs[slot][t])));
    EXPECT_LT(worst, 0.005) << slot;
    EXPECT_GT(worst, 0.0) << slot;
  }
}

// Before it is armed the loop only watches how long the input has been
// quiet: that path too allocates nothing and takes no lock.
TEST_F(ProbeAudioPath, UnarmedCyclesNeitherAllocateNorLockAndCountTheQuiet) {
  ASSERT_TRUE(open({}));
  RoundTripLoop loop;
  ASSERT_TRUE(loop.prepare(48000));
  ASSERT_TRUE(start(loop));
  const rt_probe::Counts path =
      rt_probe::countDuring([&] { device_.runCycles(100); });
  EXPECT_EQ(path.heapCalls, 0);
  EXPECT_EQ(path.mutexLocks, 0);
  // The loopback returns the silence the unarmed loop plays.
  EXPECT_EQ(loop.quietFrames(), 100u * kFrames);
}

// A run that starts itself once the input is quiet: the cycles that watch
// for it and the run after neither allocate nor lock.
TEST_F(ProbeAudioPath, ARunStartedByQuietNeitherAllocatesNorLocksAndMeasures) {
  ASSERT_TRUE(open({{"loopback-delay", "12.37"}}));
  RoundTripLoop loop;
  ASSERT_TRUE(loop.prepare(48000));
  loop.armWhenQuiet(512);
  ASSERT_TRUE(start(loop));
  const rt_probe::Counts path =
      rt_probe::countDuring([&] { device_.runCycles(kCycles); });
  EXPECT_EQ(path.heapCalls, 0);
  EXPECT_EQ(path.mutexLocks, 0);
  EXPECT_TRUE(loop.started());
  const quorvel::measure::RoundTripResult result = loop.result();
  ASSERT_TRUE(result.hasFigure) << toString(result.status);
  EXPECT_NEAR(result.frames, 3 * kFrames + 12.37, 0.001);
}

TEST_F(ProbeAudioPath, DropoutCyclesNeitherAllocateNorLockAndFindTheSkip) {
  ASSERT_TRUE(open({{"test-skip-cycle-every", "1000"}}));
  DropoutLoop loop;
  ASSERT_TRUE(loop.prepare(quorvel::measure::dropoutPeriodFrames(0), 64));
  loop.arm();
  ASSERT_TRUE(start(loop));
  const rt_probe::Counts path =
      rt_probe::countDuring([&] { device_.runCycles(kCycles); });
  EXPECT_EQ(path.heapCalls, 0);
  EXPECT_EQ(path.mutexLocks, 0);
  const auto events = loop.detector().events().events();
  ASSERT_EQ(events.size(), 2u);  // cycles 1000 and 2000
  EXPECT_NEAR(double(events[0].frame), 1000.0 * kFrames, kFrames);
  EXPECT_NEAR(double(events[1].frame), 1999.0 * kFrames, kFrames);
}

TEST_F(ProbeAudioPath, CyclesMakeNoSystemCall) {
  ASSERT_TRUE(open({{"loopback-delay", "1000.5"}}));
  RoundTripLoop loop;
  ASSERT_TRUE(loop.prepare(48000));
  loop.arm();
  ASSERT_TRUE(start(loop));
  const rt_probe::SyscallVerdict verdict = rt_probe::runWithoutSystemCalls(
      [&] { return device_.runCycles(kCycles) == kCycles; });
  EXPECT_TRUE(verdict.clean()) << verdict.detail;
}

}  // namespace
}  // namespace rt_test
