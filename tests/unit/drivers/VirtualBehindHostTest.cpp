// The virtual device behind the ASIO host: what the device no longer checks
// itself (buffer sizes, states, channel numbers) the host refuses, and the
// device keeps working; its settings and dropouts reach the C API.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "BassASIO.h"
#include "DriverRegistry.h"
#include "VirtualDevice.h"
#include "VirtualFigures.h"

namespace quorvel::bassasio::testing {
namespace {

// Zero bytes are silence in float and signed integer samples alike, so the channel's format does
// not matter. The length is in bytes, and returning it reports the buffer as filled.
DWORD silence(BOOL, DWORD, void *buffer, DWORD length, void *) {
  std::fill_n(static_cast<char *>(buffer), length, 0);
  return length;
}

// The frames of the last output cycle the device ran.
std::atomic<DWORD> cycleFrames{0};
// The division gives frames only for a single float channel, which is how the tests use it. The
// store is atomic because the test thread polls the value while the device cycles.
DWORD countFrames(BOOL, DWORD, void *buffer, DWORD length, void *user) {
  cycleFrames.store(length / sizeof(float));
  return silence(BASS_ASIO_FALSE, 0, buffer, length, user);
}

// Each test starts with a fresh virtual device, opened as device 0 and paced in real time, so no
// setting carries over from one test to the next.
class VirtualBehindHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be in place before Init, which then finds the virtual device as the only one in the
    // list.
    setDriverDiscovery([] {
      DriverList list;
      list.push_back(makeVirtualDevice(VirtualPacing::realTime));
      return list;
    });
    ASSERT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  }
  // Runs even when Init failed in SetUp. The device is freed before its discovery function is
  // taken away.
  void TearDown() override {
    BASS_ASIO_Free();
    setDriverDiscovery(nullptr);
  }

  // Zeroed first, so a failed call gives defined values. It uses EXPECT because ASSERT cannot be
  // used in a function that returns a value.
  static BASS_ASIO_STATUS status() {
    BASS_ASIO_STATUS s{};
    EXPECT_TRUE(BASS_ASIO_GetStatus(&s));
    return s;
  }
};

TEST_F(VirtualBehindHost, BufferSizesOutsideTheDevicesRangeAreRefused) {
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, silence, nullptr));
  // 1, 16 and 31 lie below the range and 3000 and 4096 above it; the others are inside but are not
  // powers of two.
  for (DWORD bad : {1u, 16u, 31u, 33u, 63u, 96u, 100u, 255u, 3000u, 4096u}) {
    EXPECT_FALSE(BASS_ASIO_Start(bad, 0)) << bad;
    EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_ILLPARAM)) << bad;
  }
  // Both ends of the range are accepted, which also shows that the refusals left the device able
  // to start. The stop is needed because a running device refuses another start.
  for (DWORD good : {32u, 2048u}) {
    ASSERT_TRUE(BASS_ASIO_Start(good, 0)) << good;
    EXPECT_EQ(status().frames, good);
    ASSERT_TRUE(BASS_ASIO_Stop());
  }
}

TEST_F(VirtualBehindHost, ASecondStartIsRefusedAndTheStreamRunsOn) {
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, silence, nullptr));
  ASSERT_TRUE(BASS_ASIO_Start(256, 0));
  EXPECT_FALSE(BASS_ASIO_Start(128, 0));
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_START));
  const BASS_ASIO_STATUS running = status();
  EXPECT_EQ(running.started, DWORD(BASS_ASIO_TRUE));
  // Still the first start's size: the refused 128 must not leak into the running stream.
  EXPECT_EQ(running.frames, 256u);
  EXPECT_TRUE(BASS_ASIO_Stop());
}

// The first argument selects inputs when 1, and channels count from zero: six inputs end at 5 and
// four outputs at 3. The largest valid number is tried next to the first invalid one to catch an
// off-by-one limit.
TEST_F(VirtualBehindHost, ChannelsPastTheLastAreRefused) {
  BASS_ASIO_CHANNELINFO info{};
  EXPECT_TRUE(BASS_ASIO_ChannelGetInfo(1, 5, &info));
  EXPECT_STREQ(info.name, "Loopback Out 2");
  EXPECT_FALSE(BASS_ASIO_ChannelGetInfo(1, 6, &info));
  EXPECT_FALSE(BASS_ASIO_ChannelGetInfo(0, 4, &info));
  EXPECT_FALSE(BASS_ASIO_ChannelGetInfo(0, 1000, &info));
  EXPECT_TRUE(BASS_ASIO_ChannelGetInfo(0, 3, &info));
  EXPECT_STREQ(info.name, "Out 4");
}

TEST_F(VirtualBehindHost, SettingsAreListedAndAppliedThroughTheHost) {
  BASS_ASIO_SETTINGINFO info{};
  ASSERT_TRUE(BASS_ASIO_SettingGetInfo(0, &info));
  EXPECT_STREQ(info.id, "sample-rate");
  EXPECT_STREQ(info.value, "48000");
  EXPECT_EQ(info.choices, 5u);

  // Applied at once because the device is stopped; while it runs, the same setting waits for the
  // next start.
  EXPECT_EQ(BASS_ASIO_SettingSet("sample-rate", "96000"),
            DWORD(BASS_ASIO_APPLIED_NOW));
  EXPECT_EQ(BASS_ASIO_GetRate(), 96000.0);
  EXPECT_EQ(BASS_ASIO_SettingSet("loopback-delay", "12.37"),
            DWORD(BASS_ASIO_APPLIED_NOW));
  // A refused value returns 0, which differs from both applied results, and the reason is then
  // read from the error code.
  EXPECT_EQ(BASS_ASIO_SettingSet("loopback-delay", "12.375"), 0u);
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_ILLPARAM));
  EXPECT_EQ(BASS_ASIO_SettingSet("input-latency", "1"), 0u);
}

TEST_F(VirtualBehindHost, SkippedCyclesAreCountedAsXruns) {
  ASSERT_EQ(BASS_ASIO_SettingSet("test-skip-cycle-every", "2"),
            DWORD(BASS_ASIO_APPLIED_NOW));
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, silence, nullptr));
  ASSERT_TRUE(BASS_ASIO_Start(32, 0));
  // A cycle of 32 frames at 48000 Hz lasts about 0.67 ms, so three skips should take only
  // milliseconds. The ten seconds merely bound the wait on a slow machine.
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (status().xruns < 3 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GE(status().xruns, 3u);
  EXPECT_EQ(status().started, DWORD(BASS_ASIO_TRUE)) << "and it runs on";
  EXPECT_TRUE(BASS_ASIO_Stop());
}

// The loopback settings change while the device's own thread cycles with
// the loopback inputs in use; the thread sanitizer build proves that the
// two threads share nothing but atomics.
TEST_F(VirtualBehindHost, LoopbackSettingsChangeWhileTheDeviceCycles) {
  // Channels 4 and 5 are the loopback inputs; joining 5 to 4 lets one callback serve both, so the
  // settings below act on a path in use.
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(1, 4, silence, nullptr));
  ASSERT_TRUE(BASS_ASIO_ChannelJoin(1, 5, 4));
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, silence, nullptr));
  ASSERT_TRUE(BASS_ASIO_Start(32, 0));
  const char *delays[] = {"12.37", "1000.5", "0", "2000", "0.01"};
  const char *noise[] = {"-40 dBFS", "off", "-80 dBFS"};
  const char *polarity[] = {"inverted", "normal"};
  // The lists have 5, 3 and 2 entries with no common factor, so 30 rounds reach each combination
  // of delay, noise and polarity exactly once. The 2 ms sleep lets about three cycles run between
  // changes.
  for (int round = 0; round < 30; ++round) {
    EXPECT_EQ(BASS_ASIO_SettingSet("loopback-delay", delays[round % 5]),
              DWORD(BASS_ASIO_APPLIED_NOW));
    EXPECT_EQ(BASS_ASIO_SettingSet("loopback-noise", noise[round % 3]),
              DWORD(BASS_ASIO_APPLIED_NOW));
    EXPECT_EQ(BASS_ASIO_SettingSet("loopback-polarity", polarity[round % 2]),
              DWORD(BASS_ASIO_APPLIED_NOW));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Unlike the loopback settings, the rate is deferred while running: GetRate keeps giving 48000
  // until the device has been stopped and started again.
  EXPECT_EQ(BASS_ASIO_SettingSet("sample-rate", "96000"),
            DWORD(BASS_ASIO_APPLIED_NEXTSTART));
  EXPECT_EQ(BASS_ASIO_GetRate(), 48000.0) << "until the next start";
  EXPECT_EQ(status().started, DWORD(BASS_ASIO_TRUE));
  ASSERT_TRUE(BASS_ASIO_Stop());
  ASSERT_TRUE(BASS_ASIO_Start(32, 0));
  EXPECT_EQ(BASS_ASIO_GetRate(), 96000.0);
  EXPECT_TRUE(BASS_ASIO_Stop());
}

// A preferred size chosen while running waits for the next start, and that
// start runs at it: the cycles, the status, the latencies and the info all
// give the chosen size, not the one before.
class PreferredSizeChosenWhileRunning
    : public VirtualBehindHost,
      public ::testing::WithParamInterface<std::pair<int, int>> {};

// Start with size 0 asks for the preferred size, so both starts depend on the setting and not on
// an explicit number.
TEST_P(PreferredSizeChosenWhileRunning, IsWhatTheNextStartRunsAt) {
  const auto [before, chosen] = GetParam();
  ASSERT_EQ(
      BASS_ASIO_SettingSet("preferred-buffer", std::to_string(before).c_str()),
      DWORD(BASS_ASIO_APPLIED_NOW));
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, countFrames, nullptr));
  ASSERT_TRUE(BASS_ASIO_Start(0, 0));
  EXPECT_EQ(status().frames, DWORD(before));
  EXPECT_EQ(
      BASS_ASIO_SettingSet("preferred-buffer", std::to_string(chosen).c_str()),
      DWORD(BASS_ASIO_APPLIED_NEXTSTART));
  EXPECT_EQ(status().frames, DWORD(before)) << "until the next start";
  ASSERT_TRUE(BASS_ASIO_Stop());

  // Reset after the stop and before the start, so a nonzero count can only come from the second
  // run and not from a late cycle of the first.
  cycleFrames.store(0);
  ASSERT_TRUE(BASS_ASIO_Start(0, 0));
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Zero means that no cycle has run yet; on a timeout the comparison below fails instead of the
  // test hanging.
  while (cycleFrames.load() == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(cycleFrames.load(), DWORD(chosen)) << "the cycles the device runs";
  EXPECT_EQ(status().frames, DWORD(chosen));
  // The expected latencies are computed from the chosen size, so a figure kept from the earlier
  // size would show, for input and output separately.
  EXPECT_EQ(BASS_ASIO_GetLatency(BASS_ASIO_TRUE),
            DWORD(virtual_device::latencyFrames(Direction::input, chosen)));
  EXPECT_EQ(BASS_ASIO_GetLatency(BASS_ASIO_FALSE),
            DWORD(virtual_device::latencyFrames(Direction::output, chosen)));
  BASS_ASIO_INFO info{};
  ASSERT_TRUE(BASS_ASIO_GetInfo(&info));
  EXPECT_EQ(info.bufpref, DWORD(chosen));
  EXPECT_TRUE(BASS_ASIO_Stop());
}

// Covers both shrinking and growing, since a stale size could otherwise go unnoticed in one
// direction.
INSTANTIATE_TEST_SUITE_P(Sizes, PreferredSizeChosenWhileRunning,
                         ::testing::Values(std::pair{256, 64},
                                           std::pair{32, 256},
                                           std::pair{64, 512},
                                           std::pair{512, 32}));

// The channel names follow the rate the device will run at once it stopped:
// the tones' frequencies are a 64th of it.
TEST_F(VirtualBehindHost, ChannelNamesFollowARateChosenWhileRunning) {
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, silence, nullptr));
  ASSERT_TRUE(BASS_ASIO_Start(0, 0));
  // Leaves the stream at 48000 Hz, so the tone's name keeps 48000 / 64 = 750 Hz for now.
  ASSERT_EQ(BASS_ASIO_SettingSet("sample-rate", "44100"),
            DWORD(BASS_ASIO_APPLIED_NEXTSTART));
  BASS_ASIO_CHANNELINFO info{};
  ASSERT_TRUE(BASS_ASIO_ChannelGetInfo(1, 0, &info));
  EXPECT_STREQ(info.name, "Tone 750 Hz -20 dBFS") << "while it runs on";
  ASSERT_TRUE(BASS_ASIO_Stop());
  ASSERT_TRUE(BASS_ASIO_ChannelGetInfo(1, 0, &info));
  // 44100 / 64 = 689.0625. Stopping is enough to bring in the pending rate; no second start is
  // needed for the name or for GetRate.
  EXPECT_STREQ(info.name, "Tone 689.0625 Hz -20 dBFS");
  EXPECT_EQ(BASS_ASIO_GetRate(), 44100.0);
}

}  // namespace
}  // namespace quorvel::bassasio::testing
