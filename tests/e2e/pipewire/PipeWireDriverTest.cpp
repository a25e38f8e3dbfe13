// The JACK driver under PipeWire's libjack, on a daemon of the test's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CopyHandler.h"
#include "JackDriver.h"
#include "JackTestClients.h"
#include "PipeWireDaemon.h"
#include "RecordedEvents.h"
#include "RelayTrace.h"

namespace {

using quorvel::testing::CopyHandler;
using quorvel::testing::countingSignal;
using quorvel::testing::eventually;
using quorvel::testing::PipeWireDaemon;
using quorvel::testing::Recorder;
using quorvel::testing::RelayTrace;
using quorvel::testing::SignalFeeder;
using quorvel::testing::traceRelay;

constexpr int kQuantum = 256;  // the daemon's own

// The daemon is a member, so it is up and the process environment names it before SetUp looks for
// devices.
class PipeWireDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(daemon_.ready()) << daemon_.log();
    quorvel::bassasio::DriverList devices =
        quorvel::bassasio::discoverJackDevices();
    // Exactly one device is expected, and an empty list ends the test here, before front() would
    // read from it.
    ASSERT_EQ(devices.size(), 1u);
    device_ = std::move(devices.front());
    EXPECT_EQ(device_->name(), "PipeWire JACK (" + daemon_.name() + ")");
    // Attached before open, and events_ is declared ahead of device_, so the listener outlives the
    // driver that reports to it.
    device_->attach(events_);
    ASSERT_TRUE(device_->open());
  }

  PipeWireDaemon daemon_;
  quorvel::bassasio::testing::RecordedEvents events_;
  CopyHandler handler_{2, 2, {{0, 0}, {1, 1}}, kQuantum};
  std::unique_ptr<quorvel::bassasio::Driver> device_;  // stops and closes first
};

// PipeWire's libjack tells of a lost daemon through the plain shutdown
// callback only.
TEST_F(PipeWireDriverTest, DaemonKilledWhileRelayingIsReportedLost) {
  ASSERT_TRUE(device_->start(handler_.request(), handler_));
  // More than three cycles show that the relay is running, so the kill hits a live stream and not
  // one still starting.
  ASSERT_TRUE(eventually([&] { return handler_.cycles() > 3; }));
  // Returns once the daemon is gone, so the second allowed below is counted from its death.
  daemon_.kill();
  EXPECT_TRUE(eventually([&] { return events_.lostReason.load() != nullptr; },
                         std::chrono::seconds(1)));
  EXPECT_STREQ(events_.lostReason.load(), "server gone");
  // Stop and close come after the loss, and neither brings the device back: start fails on the
  // open device, and open fails once it is closed.
  device_->stop();
  EXPECT_FALSE(device_->start(handler_.request(), handler_));
  device_->close();
  EXPECT_FALSE(device_->open());
}

// Another client holds the graph at another size before Start: the relay
// runs at that size from the first cycle and the figures follow.
TEST_F(PipeWireDriverTest, RelaysAtAQuantumForcedBeforeStart) {
  constexpr int kForced = 1024;
  Recorder watcher(1, 1, "watcher");
  ASSERT_TRUE(watcher.activate());
  // Linked to the card's source, the watcher runs on the card's clock and so sees the size its
  // graph uses.
  ASSERT_TRUE(watcher.connect("Test Source:capture_1", watcher.input(0)));
  ASSERT_TRUE(daemon_.forceQuantum(kForced));
  // A true result from forceQuantum only says that pw-metadata succeeded; the watcher's own cycles
  // show when the graph has switched.
  ASSERT_TRUE(
      eventually([&] { return int(watcher.lastCycleFrames()) == kForced; }));

  // The handler was built for 256 frames while the graph already runs at 1024.
  ASSERT_TRUE(device_->start(handler_.request(), handler_));
  SignalFeeder feeder(2, countingSignal);
  Recorder recorder(4, 48000);  // relayed, then reference
  ASSERT_TRUE(feeder.activate());
  ASSERT_TRUE(recorder.activate());
  // For k = 0, feeder output 0 goes through Quorvel's in_1 and out_1 to recorder input 0, and
  // directly to input 2 as its reference.
  for (int k = 0; k < 2; ++k) {
    const std::string n = std::to_string(k + 1);
    ASSERT_TRUE(feeder.connect(feeder.output(k), "Quorvel:in_" + n));
    ASSERT_TRUE(feeder.connect("Quorvel:out_" + n, recorder.input(k)));
    ASSERT_TRUE(feeder.connect(feeder.output(k), recorder.input(k + 2)));
  }
  recorder.record();
  ASSERT_TRUE(recorder.waitUntilFull());
  EXPECT_EQ(handler_.lastFrames(), kForced);
  // The argument is 256, so an answer that merely echoed it would fail.
  EXPECT_EQ(device_->currentCycleFrames(kQuantum), kForced);
  EXPECT_TRUE(
      eventually([&] { return device_->bufferSizes().preferred == kForced; },
                 std::chrono::seconds(1)));
  for (int k = 0; k < 2; ++k) {
    const RelayTrace trace =
        traceRelay(recorder.samples(k), recorder.samples(k + 2), 4096);
    EXPECT_GE(trace.firstSound, 0) << "channel " << k << " stayed silent";
    // The 48000 frames span about 47 cycles of 1024, so a relay that slipped at every cycle would
    // far exceed two disturbances plus one for each xrun.
    EXPECT_LE(trace.disturbances, 2 + recorder.xruns());
    EXPECT_LE(trace.longestDisturbance, 2 * kForced);
  }
  EXPECT_EQ(handler_.faults(), 0);
  EXPECT_EQ(events_.lostReason.load(), nullptr);
}

}  // namespace
