// The JACK driver against a real jackd of the test's own (dummy backend).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CopyHandler.h"
#include "JackDriver.h"
#include "JackLoopClient.h"
#include "JackServerProcess.h"
#include "JackTestClients.h"
#include "ListingRemark.h"
#include "RecordedEvents.h"

namespace {

using quorvel::bassasio::Direction;
using quorvel::testing::CopyHandler;
using quorvel::testing::countingSignal;
using quorvel::testing::eventually;
using quorvel::testing::JackServerOptions;
using quorvel::testing::JackServerProcess;
using quorvel::testing::Recorder;
using quorvel::testing::SignalFeeder;
using quorvel::testing::TestClient;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

constexpr int kFrames = 256;  // the server's period

std::unique_ptr<quorvel::bassasio::Driver> onlyJackDevice() {
  quorvel::bassasio::DriverList devices =
      quorvel::bassasio::discoverJackDevices();
  if (devices.size() != 1) return nullptr;
  return std::move(devices.front());
}

// Once the relayed signal arrives it equals the reference frame for frame:
// a late, early or misrouted sample shows as a mismatch. Only a cycle the
// server missed (an xrun, on a loaded machine) may differ.
void expectSameFromFirstSound(const std::vector<float> &relayed,
                              const std::vector<float> &reference, long xruns) {
  const auto first = std::find_if(relayed.begin(), relayed.end(),
                                  [](float s) { return s != 0.f; });
  const std::size_t start = std::size_t(first - relayed.begin());
  ASSERT_LT(start, relayed.size() / 2) << "the relay stayed silent";
  std::size_t mismatches = 0, firstMismatch = 0;
  for (std::size_t i = start; i < relayed.size(); ++i)
    if (relayed[i] != reference[i] && mismatches++ == 0) firstMismatch = i;
  EXPECT_LE(mismatches, std::size_t(xruns * kFrames))
      << xruns << " xruns; first mismatch at frame " << firstMismatch << ": "
      << relayed[firstMismatch] << " instead of " << reference[firstMismatch];
  EXPECT_LT(mismatches, (relayed.size() - start) / 2);
}

// An opened driver on a server of the test's own.
class JackDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.ready());
    device_ = onlyJackDevice();
    ASSERT_NE(device_, nullptr);
    ASSERT_TRUE(device_->open());
  }
  // The test's own clients have just closed.
  void TearDown() override { quorvel::testing::letNotificationsSettle(); }

  // Handlers outlive the device, which is stopped when it goes.
  CopyHandler &makeHandler(std::vector<std::pair<int, int>> routes,
                           int frames = kFrames) {
    handlers_.push_back(
        std::make_unique<CopyHandler>(4, 4, std::move(routes), frames));
    return *handlers_.back();
  }

  JackServerProcess server_;
  std::vector<std::unique_ptr<CopyHandler>> handlers_;
  // Looks at the graph. libjack keeps one link to a server per process: a
  // new server is reachable only once every client of a dead one is closed.
  std::unique_ptr<TestClient> observer_ =
      std::make_unique<TestClient>("observer");
  std::unique_ptr<quorvel::bassasio::Driver> device_;  // closes first
};

TEST_F(JackDriverTest, IsListedOnceUnderTheServersName) {
  EXPECT_EQ(device_->name(), "JACK (" + server_.name() + ")");
}

TEST_F(JackDriverTest, RelaysInputToOutputWithinTheSameCycle) {
  // Input 2 to output 1 and input 4 to output 3: skipped and crossed
  // channels show whether each buffer lands where it belongs.
  CopyHandler &handler = makeHandler({{1, 0}, {3, 2}});
  SignalFeeder feeder(2, countingSignal);
  Recorder recorder(4, 48000);  // relayed 1 and 2, then reference 1 and 2
  ASSERT_TRUE(feeder.activate());
  ASSERT_TRUE(device_->start(handler.request(), handler));
  ASSERT_TRUE(recorder.activate());
  const std::pair<const char *, const char *> relay[] = {
      {"Quorvel:in_2", "Quorvel:out_1"}, {"Quorvel:in_4", "Quorvel:out_3"}};
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(feeder.connect(feeder.output(k), relay[k].first));
    ASSERT_TRUE(feeder.connect(relay[k].second, recorder.input(k)));
    ASSERT_TRUE(feeder.connect(feeder.output(k), recorder.input(k + 2)));
  }
  recorder.record();
  ASSERT_TRUE(recorder.waitUntilFull());
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE("route " + std::to_string(k));
    expectSameFromFirstSound(recorder.samples(k), recorder.samples(k + 2),
                             recorder.xruns());
  }
  EXPECT_EQ(handler.faults(), 0);
}

TEST_F(JackDriverTest, PortsExistForActiveChannelsOnlyAndOnlyWhileStarted) {
  CopyHandler &handler = makeHandler({{1, 0}, {3, 2}});
  ASSERT_TRUE(device_->start(handler.request(), handler));
  EXPECT_THAT(observer_->ports("^Quorvel:"),
              UnorderedElementsAre("Quorvel:in_2", "Quorvel:in_4",
                                   "Quorvel:out_1", "Quorvel:out_3"));
  EXPECT_THAT(observer_->connections("Quorvel:in_2"),
              ElementsAre("system:capture_2"));
  EXPECT_THAT(observer_->connections("Quorvel:in_4"),
              ElementsAre("system:capture_4"));
  EXPECT_THAT(observer_->connections("Quorvel:out_1"),
              ElementsAre("system:playback_1"));
  EXPECT_THAT(observer_->connections("Quorvel:out_3"),
              ElementsAre("system:playback_3"));
  device_->stop();
  EXPECT_THAT(observer_->ports("^Quorvel:"), IsEmpty());
}

TEST_F(JackDriverTest, NoCycleReachesTheHandlerAfterStopAndItStartsAgain) {
  Recorder clock(1, 1);  // counts the server's cycles
  ASSERT_TRUE(clock.activate());
  CopyHandler &first = makeHandler({{0, 0}});
  ASSERT_TRUE(device_->start(first.request(), first));
  ASSERT_TRUE(eventually([&] { return first.cycles() > 3; }));
  device_->stop();
  const long cyclesAtStop = first.cycles();
  const long serverCycles = clock.cyclesSeen();
  ASSERT_TRUE(
      eventually([&] { return clock.cyclesSeen() > serverCycles + 5; }));
  EXPECT_EQ(first.cycles(), cyclesAtStop);

  CopyHandler &second = makeHandler({{2, 3}});
  ASSERT_TRUE(device_->start(second.request(), second));
  EXPECT_TRUE(eventually([&] { return second.cycles() > 3; }));
  EXPECT_EQ(first.faults() + second.faults(), 0);
}

// The latencies a started device reports are those of the ports its
// channels in use are connected to: here a loop that is a card of its own
// beside the server's, reporting figures unlike the server's.
TEST_F(JackDriverTest, LatencyIsThatOfThePortsInUse) {
  quorvel::testing::JackLoopClient loop(
      "loop",
      {.physical = true, .captureLatency = 100, .playbackLatency = 200});
  ASSERT_TRUE(loop.activate());
  ASSERT_TRUE(device_->open());
  const int inputs = device_->channelCount(Direction::input);
  const int outputs = device_->channelCount(Direction::output);
  auto channel = [&](Direction direction, int count, const std::string &name) {
    for (int c = 0; c < count; ++c)
      if (device_->channelName(direction, c) == name) return c;
    return -1;
  };
  const int loopIn = channel(Direction::input, inputs, "loop:capture_loop");
  const int loopOut = channel(Direction::output, outputs, "loop:playback_loop");
  ASSERT_GE(loopIn, 0);
  ASSERT_GE(loopOut, 0);
  struct Case {
    int in, out, capture, playback;
  };
  // The dummy backend's own: one period to capture, two to play.
  for (const Case &c :
       {Case{loopIn, loopOut, 100, 200}, Case{0, 0, kFrames, 2 * kFrames},
        Case{loopIn, 1, 100, 2 * kFrames}}) {
    SCOPED_TRACE(::testing::Message() << "in " << c.in << ", out " << c.out);
    handlers_.push_back(std::make_unique<CopyHandler>(
        inputs, outputs, std::vector<std::pair<int, int>>{{c.in, c.out}},
        kFrames));
    CopyHandler &handler = *handlers_.back();
    ASSERT_TRUE(device_->start(handler.request(), handler));
    EXPECT_EQ(device_->latency(Direction::input, kFrames), c.capture);
    EXPECT_EQ(device_->latency(Direction::output, kFrames), c.playback);
    device_->stop();
  }
}

// The server changes its size while the relay runs: every cycle is relayed
// at the size it comes in, the figures follow, and the change is reported
// as a reset (the device still runs).
TEST_F(JackDriverTest, ServerBufferSizeChangeKeepsTheRelayGoing) {
  quorvel::bassasio::testing::RecordedEvents events;
  device_->attach(events);
  CopyHandler &handler = makeHandler({{0, 0}});
  SignalFeeder feeder(1, countingSignal);
  Recorder recorder(2, 9600);  // relayed, reference
  ASSERT_TRUE(feeder.activate());
  ASSERT_TRUE(device_->start(handler.request(), handler));
  EXPECT_GE(device_->maximumCycleFrames(kFrames), 8192);
  ASSERT_TRUE(recorder.activate());
  ASSERT_TRUE(feeder.connect(feeder.output(0), "Quorvel:in_1"));
  ASSERT_TRUE(feeder.connect("Quorvel:out_1", recorder.input(0)));
  ASSERT_TRUE(feeder.connect(feeder.output(0), recorder.input(1)));
  ASSERT_TRUE(eventually([&] { return handler.cycles() > 3; }));
  EXPECT_EQ(events.resets, 0);

  for (int frames : {kFrames / 2, kFrames * 4}) {
    SCOPED_TRACE(frames);
    ASSERT_EQ(jack_set_buffer_size(observer_->handle(), jack_nframes_t(frames)),
              0);
    // The recorder runs after Quorvel in a cycle: once it has seen the new
    // size, so has the driver.
    ASSERT_TRUE(
        eventually([&] { return int(recorder.lastCycleFrames()) == frames; }));
    recorder.record();
    ASSERT_TRUE(recorder.waitUntilFull());
    EXPECT_EQ(handler.lastFrames(), frames);
    EXPECT_EQ(device_->currentCycleFrames(kFrames), frames);
    EXPECT_EQ(device_->bufferSizes().preferred, frames);
    // Equal frame for frame, but for cycles a loaded machine missed.
    const std::vector<float> &relayed = recorder.samples(0);
    const std::vector<float> &reference = recorder.samples(1);
    long mismatches = 0;
    for (std::size_t i = 0; i < relayed.size(); ++i)
      mismatches += relayed[i] != reference[i];
    EXPECT_LE(mismatches, recorder.xruns() * frames)
        << recorder.xruns() << " xruns";
  }
  EXPECT_EQ(handler.faults(), 0);
  EXPECT_TRUE(eventually([&] { return events.resets >= 2; }));
  EXPECT_STREQ(events.resetReason.load(), "buffer size changed");
  EXPECT_EQ(events.lostReason.load(), nullptr);
  device_->stop();
}

// The panel's buffer size goes to the server at once; the relay goes on.
TEST_F(JackDriverTest, BufferSizeSettingResizesTheServer) {
  const auto valueOf = [&](const std::string &id) {
    for (const quorvel::bassasio::Setting &s : device_->settings())
      if (s.id == id) return s.value;
    return std::string("<missing>");
  };
  EXPECT_EQ(valueOf("buffer-size"), std::to_string(kFrames));
  EXPECT_EQ(valueOf("rate"), "48000");
  EXPECT_EQ(valueOf("server"), server_.name());
  for (const char *bad : {"100", "8192", "8", "", "256x", "-256"})
    EXPECT_EQ(device_->applySetting("buffer-size", bad),
              quorvel::bassasio::SettingApplied::refused)
        << bad;
  EXPECT_EQ(device_->applySetting("rate", "44100"),
            quorvel::bassasio::SettingApplied::refused);
  EXPECT_EQ(device_->applySetting("buffer-size", "512"),
            quorvel::bassasio::SettingApplied::now);
  EXPECT_TRUE(eventually(
      [&] { return jack_get_buffer_size(observer_->handle()) == 512; }));
  EXPECT_EQ(valueOf("buffer-size"), "512");
}

TEST_F(JackDriverTest, NoClientOpensWhileOneOfADeadServerIsStillOpen) {
  observer_.reset();  // Quorvel's client alone, as in real use
  server_.kill();
  // A new client now would run on the dead server's memory in libjack.
  ASSERT_TRUE(server_.restart(JackServerProcess::Probe::fromAnotherProcess));
  (void)quorvel::bassasio::takeListingRemark();
  EXPECT_TRUE(quorvel::bassasio::discoverJackDevices().empty());
  // The server is there: the listing says why it is not listed.
  const char *remark = quorvel::bassasio::takeListingRemark();
  ASSERT_NE(remark, nullptr);
  EXPECT_EQ(std::string(remark),
            "JACK server \"" + server_.name() +
                "\" took no client: a client of its ended run is still open");
  device_->close();
  EXPECT_EQ(quorvel::bassasio::discoverJackDevices().size(), 1u);
  EXPECT_EQ(quorvel::bassasio::takeListingRemark(), nullptr);
  EXPECT_TRUE(device_->open());
}

// The figures of servers of several shapes.
class JackDriverFiguresTest
    : public ::testing::TestWithParam<JackServerOptions> {
 protected:
  JackServerProcess server_{GetParam()};
};

TEST_P(JackDriverFiguresTest, ChannelsRateBufferAndLatencyFollowTheServer) {
  const JackServerOptions options = GetParam();
  ASSERT_TRUE(server_.ready());
  std::unique_ptr<quorvel::bassasio::Driver> device = onlyJackDevice();
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->open());

  ASSERT_EQ(device->channelCount(Direction::input), options.captures);
  ASSERT_EQ(device->channelCount(Direction::output), options.playbacks);
  for (int c = 0; c < options.captures; ++c)
    EXPECT_EQ(device->channelName(Direction::input, c),
              "capture_" + std::to_string(c + 1));
  for (int c = 0; c < options.playbacks; ++c)
    EXPECT_EQ(device->channelName(Direction::output, c),
              "playback_" + std::to_string(c + 1));

  EXPECT_EQ(device->sampleRate(), double(options.rate));
  const quorvel::bassasio::BufferSizes sizes = device->bufferSizes();
  EXPECT_EQ(sizes.minimum, options.period);
  EXPECT_EQ(sizes.maximum, options.period);
  EXPECT_EQ(sizes.preferred, options.period);
  EXPECT_EQ(sizes.granularity, 0);

  TestClient observer("observer");
  const int capture =
      observer.physicalLatency(JackPortIsOutput, JackCaptureLatency);
  const int playback =
      observer.physicalLatency(JackPortIsInput, JackPlaybackLatency);
  // The dummy backend: one period to capture, two to play.
  EXPECT_EQ(capture, options.period);
  EXPECT_EQ(playback, 2 * options.period);
  EXPECT_EQ(device->latency(Direction::input, options.period), capture);
  EXPECT_EQ(device->latency(Direction::output, options.period), playback);
}

INSTANTIATE_TEST_SUITE_P(ServerShapes, JackDriverFiguresTest,
                         ::testing::Values(JackServerOptions{48000, 256, 4, 4},
                                           JackServerOptions{44100, 128, 2, 6},
                                           JackServerOptions{96000, 1024, 8,
                                                             1}),
                         [](const auto &info) {
                           const JackServerOptions &o = info.param;
                           return std::to_string(o.rate) + "Hz_" +
                                  std::to_string(o.period) + "Frames_" +
                                  std::to_string(o.captures) + "In_" +
                                  std::to_string(o.playbacks) + "Out";
                         });

// The server dies (SIGKILL) while the device is open, started or not.
class JackServerDeathTest : public JackDriverTest,
                            public ::testing::WithParamInterface<bool> {};

TEST_P(JackServerDeathTest, DeviceStopsClosesAndOpensOnlyOnANewServer) {
  const bool started = GetParam();
  CopyHandler &handler = makeHandler({{0, 0}, {1, 1}});
  if (started) {
    ASSERT_TRUE(device_->start(handler.request(), handler));
    ASSERT_TRUE(eventually([&] { return handler.cycles() > 3; }));
  }
  server_.kill();
  observer_.reset();
  device_->stop();
  EXPECT_FALSE(device_->start(handler.request(), handler));
  device_->close();
  EXPECT_FALSE(device_->open());

  ASSERT_TRUE(server_.restart());
  ASSERT_TRUE(device_->open());
  CopyHandler &again = makeHandler({{0, 0}});
  ASSERT_TRUE(device_->start(again.request(), again));
  EXPECT_TRUE(eventually([&] { return again.cycles() > 3; }));
  EXPECT_EQ(handler.faults() + again.faults(), 0);
}

INSTANTIATE_TEST_SUITE_P(WhileOpen, JackServerDeathTest,
                         ::testing::Values(false, true), [](const auto &info) {
                           return info.param ? "Started" : "Idle";
                         });

// Counts the clients named "Quorvel..." the server registers, as another
// client on it sees them.
class QuorvelClientCounter {
 public:
  QuorvelClientCounter() {
    jack_set_client_registration_callback(watcher_.handle(), onClient, this);
  }
  bool activate() { return watcher_.activate(); }
  // Every registration made before this call has been seen when it returns
  // true: the server tells of them in order, and of the marker last.
  bool seenSoFar(int &registered) {
    const int marksBefore = marks_.load();
    { TestClient marker("marker"); }
    if (!eventually([&] { return marks_.load() > marksBefore; })) return false;
    registered = registered_.load();
    return true;
  }

 private:
  static void onClient(const char *name, int registering, void *self) {
    auto &counter = *static_cast<QuorvelClientCounter *>(self);
    const std::string_view client(name);
    if (!registering) return;
    if (client.starts_with("Quorvel")) ++counter.registered_;
    if (client.starts_with("marker")) ++counter.marks_;
  }

  TestClient watcher_{"watcher"};
  std::atomic<int> registered_{0}, marks_{0};
};

TEST(JackDiscoveryTest, TheFirstOpenGoesOnWithTheClientThatFoundTheServer) {
  JackServerProcess server;
  ASSERT_TRUE(server.ready());
  QuorvelClientCounter counter;
  ASSERT_TRUE(counter.activate());
  std::unique_ptr<quorvel::bassasio::Driver> device = onlyJackDevice();
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->open());
  EXPECT_EQ(device->channelCount(Direction::input), 4);
  int registered = 0;
  ASSERT_TRUE(counter.seenSoFar(registered));
  EXPECT_EQ(registered, 1);

  // Opened again, it connects afresh.
  device->close();
  ASSERT_TRUE(device->open());
  EXPECT_EQ(device->channelCount(Direction::output), 4);
  ASSERT_TRUE(counter.seenSoFar(registered));
  EXPECT_EQ(registered, 2);
  device.reset();
  quorvel::testing::letNotificationsSettle();
}

// The panel's buffer size is the server's while it is known: listed (the
// client that found the server reads it) and open; closed, none is shown,
// never a size that is none of the choices.
TEST(JackDiscoveryTest, BufferSizeShownIsTheServersOrNone) {
  JackServerProcess server;
  ASSERT_TRUE(server.ready());
  std::unique_ptr<quorvel::bassasio::Driver> device = onlyJackDevice();
  ASSERT_NE(device, nullptr);
  const auto shown = [&] {
    for (const quorvel::bassasio::Setting &s : device->settings())
      if (s.id == "buffer-size") return s.value;
    return std::string("<missing>");
  };
  EXPECT_EQ(shown(), std::to_string(kFrames)) << "listed";
  ASSERT_TRUE(device->open());
  EXPECT_EQ(shown(), std::to_string(kFrames)) << "open";
  device->close();
  EXPECT_EQ(shown(), "") << "closed";
  device.reset();
  quorvel::testing::letNotificationsSettle();
}

TEST(JackDiscoveryTest, AListedDeviceWhoseServerDiedOpensOnlyOnANewServer) {
  JackServerProcess server;
  ASSERT_TRUE(server.ready());
  std::unique_ptr<quorvel::bassasio::Driver> device = onlyJackDevice();
  ASSERT_NE(device, nullptr);
  server.kill();
  // The listing client's link to the dead server is noticed and dropped.
  EXPECT_TRUE(eventually([&] { return !device->open(); }));

  ASSERT_TRUE(server.restart());
  ASSERT_TRUE(device->open());
  CopyHandler handler(4, 4, {{0, 0}}, kFrames);
  ASSERT_TRUE(device->start(handler.request(), handler));
  EXPECT_TRUE(eventually([&] { return handler.cycles() > 3; }));
  device->stop();
  EXPECT_EQ(handler.faults(), 0);
}

TEST(JackDiscoveryTest, AServerReachedAheadIsListedWithTheClientThatReachedIt) {
  JackServerProcess server;
  ASSERT_TRUE(server.ready());
  QuorvelClientCounter counter;
  ASSERT_TRUE(counter.activate());
  quorvel::bassasio::reachJackServerAhead();
  std::unique_ptr<quorvel::bassasio::Driver> device = onlyJackDevice();
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->open());
  EXPECT_EQ(device->channelCount(Direction::input), 4);
  int registered = 0;
  ASSERT_TRUE(counter.seenSoFar(registered));
  EXPECT_EQ(registered, 1);
  device.reset();
  quorvel::testing::letNotificationsSettle();
}

TEST(JackDiscoveryTest, WhatWasReachedAheadCountsOnlyForTheSameServer) {
  JackServerProcess server;
  ASSERT_TRUE(server.ready());
  // Where no server answers, the discovery lists none, as it would have.
  setenv("JACK_DEFAULT_SERVER", "quorvel-test-no-such-server", 1);
  quorvel::bassasio::reachJackServerAhead();
  (void)quorvel::bassasio::takeListingRemark();
  EXPECT_TRUE(quorvel::bassasio::discoverJackDevices().empty());
  // No server is the ordinary case, not a refusal.
  EXPECT_EQ(quorvel::bassasio::takeListingRemark(), nullptr);

  // Looked for ahead under another name, then discovered under the
  // server's: the discovery reaches it itself.
  quorvel::bassasio::reachJackServerAhead();
  setenv("JACK_DEFAULT_SERVER", server.name().c_str(), 1);
  std::unique_ptr<quorvel::bassasio::Driver> device = onlyJackDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->open());
  device.reset();
  quorvel::testing::letNotificationsSettle();
}

}  // namespace
