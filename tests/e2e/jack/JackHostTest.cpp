// The JACK device as the program sees it: through the ASIO host's C API,
// against a real jackd of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>

#include "BassASIO.h"
#include "DriverRegistry.h"
#include "JackServerProcess.h"
#include "JackTestClients.h"

namespace {

using quorvel::testing::eventually;
using quorvel::testing::JackServerProcess;
using quorvel::testing::TestClient;

constexpr const char *kVirtualDevice = "Quorvel Virtual Device";

std::string deviceName(DWORD device) {
  BASS_ASIO_DEVICEINFO info{};
  if (!BASS_ASIO_GetDeviceInfo(device, &info) || info.name == nullptr)
    return "<none>";
  return info.name;
}

std::string channelName(bool input, DWORD channel) {
  BASS_ASIO_CHANNELINFO info{};
  if (!BASS_ASIO_ChannelGetInfo(input, channel, &info)) return "<none>";
  return std::string(info.name, strnlen(info.name, sizeof info.name));
}

// Counts the calls of an output channel and fills it with silence.
std::atomic<long> outputCalls{0};
DWORD countOutputCalls(BOOL, DWORD, void *buffer, DWORD length, void *) {
  std::memset(buffer, 0, length);
  outputCalls.fetch_add(1);
  return length;
}

// The host lists devices once per process; every test lists them afresh and
// leaves nothing initialised.
class JackHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.ready());
    quorvel::bassasio::setDriverDiscovery({});
  }
  void TearDown() override {
    BASS_ASIO_Free();
    quorvel::bassasio::setDriverDiscovery({});
  }

  JackServerProcess server_;
};

TEST_F(JackHostTest, ListsTheJackDeviceBeforeTheVirtualDevice) {
  EXPECT_EQ(deviceName(0), "JACK (" + server_.name() + ")");
  EXPECT_EQ(deviceName(1), kVirtualDevice);
  EXPECT_EQ(deviceName(2), "<none>");
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_DEVICE));
}

TEST_F(JackHostTest, InitialisedDeviceShowsTheServersPortsAndFigures) {
  ASSERT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  for (DWORD c = 0; c < 4; ++c) {
    EXPECT_EQ(channelName(true, c), "capture_" + std::to_string(c + 1));
    EXPECT_EQ(channelName(false, c), "playback_" + std::to_string(c + 1));
  }
  EXPECT_EQ(channelName(true, 4), "<none>");
  EXPECT_EQ(channelName(false, 4), "<none>");

  EXPECT_EQ(BASS_ASIO_GetRate(), 48000.0);
  BASS_ASIO_INFO info{};
  ASSERT_TRUE(BASS_ASIO_GetInfo(&info));
  EXPECT_STREQ(info.name, ("JACK (" + server_.name() + ")").c_str());
  EXPECT_EQ(info.inputs, 4u);
  EXPECT_EQ(info.outputs, 4u);
  EXPECT_EQ(info.bufmin, 256u);
  EXPECT_EQ(info.bufmax, 256u);
  EXPECT_EQ(info.bufpref, 256u);
  EXPECT_EQ(info.bufgran, 0u);

  TestClient observer("observer");
  EXPECT_EQ(
      BASS_ASIO_GetLatency(true),
      DWORD(observer.physicalLatency(JackPortIsOutput, JackCaptureLatency)));
  EXPECT_EQ(
      BASS_ASIO_GetLatency(false),
      DWORD(observer.physicalLatency(JackPortIsInput, JackPlaybackLatency)));
}

// Started with outputs only, the inputs still answer their figure (0 would
// be a failure with its code), and the graph's changes are told as latency
// changes, for a caller to read them again.
TEST_F(JackHostTest, StartedLatencyOfADirectionWithNoChannelIsItsFigure) {
  ASSERT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  TestClient observer("observer");
  const auto capture =
      DWORD(observer.physicalLatency(JackPortIsOutput, JackCaptureLatency));
  const auto playback =
      DWORD(observer.physicalLatency(JackPortIsInput, JackPlaybackLatency));
  ASSERT_GT(capture, 0u);
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(false, 0, countOutputCalls, nullptr));
  ASSERT_TRUE(BASS_ASIO_Start(0, 0));
  EXPECT_EQ(BASS_ASIO_GetLatency(true), capture);
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_OK));
  EXPECT_EQ(BASS_ASIO_GetLatency(false), playback);
  EXPECT_TRUE(eventually([] {
    BASS_ASIO_STATUS status{};
    return BASS_ASIO_GetStatus(&status) && status.latencyChanges > 0;
  }));
  EXPECT_TRUE(BASS_ASIO_Stop());
}

TEST_F(JackHostTest, AfterTheServerDiedStopAndFreeWorkAndInitFails) {
  ASSERT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(false, 0, countOutputCalls, nullptr));
  ASSERT_TRUE(BASS_ASIO_Start(0, 0));
  ASSERT_TRUE(eventually([] { return outputCalls.load() > 3; }));

  server_.kill();
  EXPECT_TRUE(BASS_ASIO_Stop());
  EXPECT_TRUE(BASS_ASIO_Free());
  EXPECT_FALSE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_DRIVER));
  EXPECT_STREQ(BASS_ASIO_ErrorGetReason(), "no server");
  // The virtual device is still there.
  EXPECT_TRUE(BASS_ASIO_Init(1, BASS_ASIO_THREAD));
}

// The program reaches the server while Qt starts: its client is on the
// server before anything is listed, and the listing goes on with it.
TEST_F(JackHostTest, ReachingServersAheadOpensTheClientBeforeTheListing) {
  TestClient watcher("watcher");
  quorvel::bassasio::reachServersAhead();
  EXPECT_TRUE(eventually(
      [&] {
        char *uuid = jack_get_uuid_for_client_name(watcher.handle(), "Quorvel");
        if (uuid == nullptr) return false;
        jack_free(uuid);
        return true;
      },
      std::chrono::seconds(5)));
  EXPECT_EQ(deviceName(0), "JACK (" + server_.name() + ")");
  EXPECT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
}

// libjack overflows its stack on a server name of about 265 bytes or more
// ("stack smashing detected"), and no jackd can serve under one whose socket
// path does not fit: such names never reach libjack.
class JackHostWithLongServerName
    : public ::testing::TestWithParam<std::size_t> {};

TEST_P(JackHostWithLongServerName, ListsNoJackDeviceAndSaysWhy) {
  setenv("JACK_DEFAULT_SERVER", std::string(GetParam(), 'q').c_str(), 1);
  quorvel::bassasio::setDriverDiscovery({});
  EXPECT_EQ(deviceName(0), kVirtualDevice);
  EXPECT_EQ(deviceName(1), "<none>");
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_DEVICE));
  // The name, shortened, and why it is refused.
  const std::string reason = BASS_ASIO_ErrorGetReason();
  EXPECT_EQ(
      reason.rfind("JACK server \"" + std::string(40, 'q') +
                       "...\" refused: its name has " +
                       std::to_string(GetParam()) + " characters, at most ",
                   0),
      0u)
      << reason;
  unsetenv("JACK_DEFAULT_SERVER");
  quorvel::bassasio::setDriverDiscovery({});
}

INSTANTIATE_TEST_SUITE_P(, JackHostWithLongServerName,
                         ::testing::Values(120, 270, 300, 4096));

TEST(JackHostWithoutServer, ListsOnlyTheVirtualDevice) {
  setenv("JACK_DEFAULT_SERVER", "quorvel-test-none", 1);
  quorvel::bassasio::setDriverDiscovery({});
  EXPECT_EQ(deviceName(0), kVirtualDevice);
  EXPECT_EQ(deviceName(1), "<none>");
  // No server is nothing to remark on.
  EXPECT_STREQ(BASS_ASIO_ErrorGetReason(), "");
  unsetenv("JACK_DEFAULT_SERVER");
}

}  // namespace
