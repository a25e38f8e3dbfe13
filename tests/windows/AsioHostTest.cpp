// The ASIO driver backend through the host's C API, against the project's
// own test ASIO driver registered in this test's Wine prefix: listing,
// channel figures, every ASIO sample type sample for sample, a reset and a
// buffer-size change asked for by the driver, changed latencies, an
// overload, and an init that fails with the driver's message.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "AsioDevice.h"
#include "AsioInterface.h"
#include "TestAsioFixture.h"

namespace asio_test {
namespace {

using namespace quorvel::bassasio::asio;

constexpr double kRate = 48000;

// Tests create their TestAsioDriver before calling init(), so that the settings are in place when
// the host opens the driver.
class AsioHost : public testing::Test {
 protected:
  // Runs even after a failed ASSERT has cut a test short, so no test leaves a running device or
  // its notify callback to the next one.
  void TearDown() override {
    BASS_ASIO_Stop();
    BASS_ASIO_Free();
    BASS_ASIO_SetNotify(nullptr, nullptr);
  }
  // False means either that the driver is not listed, when index_ is -1 and BASS_ASIO_Init is not
  // called, or that the host failed to open it. BASS_ASIO_ErrorGetCode only explains the second.
  bool init() {
    index_ = testDriverIndex();
    return index_ >= 0 && BASS_ASIO_Init(index_, BASS_ASIO_THREAD);
  }
  int index_ = -1;
};

// Holds only while the prefix has a single ASIO driver registered: index 0 is that driver, 1 the
// virtual device, and 2 must already be past the end.
TEST_F(AsioHost, TheInstalledDriverIsListedFirstAndTheVirtualDeviceLast) {
  TestAsioDriver driver("");
  EXPECT_EQ(testDriverIndex(), 0);
  BASS_ASIO_DEVICEINFO info{};
  ASSERT_TRUE(BASS_ASIO_GetDeviceInfo(0, &info));
  EXPECT_STREQ(info.driver, "asio");
  ASSERT_TRUE(BASS_ASIO_GetDeviceInfo(1, &info));
  EXPECT_STREQ(info.driver, "virtual");
  EXPECT_FALSE(BASS_ASIO_GetDeviceInfo(2, &info));
}

TEST_F(AsioHost, ChannelsSizesRateAndLatenciesReadAgainOnceBuffersExist) {
  TestAsioDriver driver("inputs=3;outputs=4;min=64;max=512;preferred=256");
  ASSERT_TRUE(init()) << BASS_ASIO_ErrorGetCode();
  BASS_ASIO_INFO info{};
  ASSERT_TRUE(BASS_ASIO_GetInfo(&info));
  EXPECT_EQ(info.inputs, 3u);
  EXPECT_EQ(info.outputs, 4u);
  EXPECT_EQ(info.bufmin, 64u);
  EXPECT_EQ(info.bufmax, 512u);
  EXPECT_EQ(info.bufpref, 256u);
  // This config sets no granularity, so the fixture's default of -1 applies, which in ASIO means
  // power-of-two sizes between the minimum and the maximum.
  EXPECT_EQ(int(info.bufgran), -1);
  EXPECT_EQ(BASS_ASIO_GetRate(), kRate);
  BASS_ASIO_CHANNELINFO channel{};
  // Channels count from 0 but the driver's names count from 1, so the last of three inputs is
  // channel 2, named "Test In 3".
  ASSERT_TRUE(BASS_ASIO_ChannelGetInfo(BASS_ASIO_TRUE, 2, &channel));
  EXPECT_STREQ(channel.name, "Test In 3");
  ASSERT_TRUE(BASS_ASIO_ChannelGetInfo(BASS_ASIO_FALSE, 3, &channel));
  EXPECT_STREQ(channel.name, "Test Out 4");
  // Like a real driver: no latencies before the buffers are made.
  EXPECT_EQ(BASS_ASIO_GetLatency(BASS_ASIO_TRUE), 0u);
  Capture capture(48000);
  ASSERT_TRUE(
      BASS_ASIO_ChannelEnable(BASS_ASIO_TRUE, 0, &Capture::callback, &capture));
  ASSERT_TRUE(
      BASS_ASIO_ChannelSetFormat(BASS_ASIO_TRUE, 0, BASS_ASIO_FORMAT_FLOAT));
  // Deliberately not the preferred 256: the latencies of 128 below then show that they follow the
  // size actually started.
  ASSERT_TRUE(BASS_ASIO_Start(128, 0)) << BASS_ASIO_ErrorGetCode();
  EXPECT_EQ(BASS_ASIO_GetLatency(BASS_ASIO_TRUE), 128u);
  EXPECT_EQ(BASS_ASIO_GetLatency(BASS_ASIO_FALSE), 128u);
  EXPECT_TRUE(waitFor([&] { return capture.frames.load() >= 1280; }, 5));
}

TEST_F(AsioHost, GranularityZeroIsTheOneSizeTheDriverRuns) {
  TestAsioDriver driver("min=256;max=256;preferred=256;granularity=0");
  ASSERT_TRUE(init());
  BASS_ASIO_INFO info{};
  ASSERT_TRUE(BASS_ASIO_GetInfo(&info));
  EXPECT_EQ(info.bufmin, 256u);
  EXPECT_EQ(info.bufmax, 256u);
  EXPECT_EQ(int(info.bufgran), 0);
  Capture capture(4800);
  BASS_ASIO_ChannelEnable(BASS_ASIO_TRUE, 0, &Capture::callback, &capture);
  // The refused size must leave the driver open and the channel enabled, because the next start
  // succeeds without another init.
  EXPECT_FALSE(BASS_ASIO_Start(128, 0));
  EXPECT_TRUE(BASS_ASIO_Start(256, 0)) << BASS_ASIO_ErrorGetCode();
}

// The number goes as decimal text into the driver's types setting. The name becomes the test's
// suffix, so it must be unique and made of characters that gtest accepts.
struct TypeCase {
  long type;
  const char *name;
};

class AsioSampleType : public AsioHost,
                       public testing::WithParamInterface<TypeCase> {};

// Values of at most seven bits, so every type holds them exactly.
float sent(std::size_t k) { return float((k % 63) + 1) / 64.0f; }

// Carries its position from one buffer to the next, so the values run on without a seam. They
// repeat every 63 samples while a buffer has 128 frames, so each buffer starts two values further
// on (128 = 2 * 63 + 2) and a lost or repeated buffer shows up as a mismatch.
struct Player {
  std::size_t next = 0;
  // The length is in bytes and the buffer is written as floats, which is why the output channel
  // has to be set to BASS_ASIO_FORMAT_FLOAT before the start.
  static DWORD callback(BOOL, DWORD, void *buffer, DWORD length, void *user) {
    auto &player = *static_cast<Player *>(user);
    auto *out = static_cast<float *>(buffer);
    for (std::size_t i = 0; i < length / sizeof(float); ++i)
      out[i] = sent(player.next++);
    return length;
  }
};

TEST_P(AsioSampleType,
       TheDriversOwnSamplesReadExactlyAndTheLoopIsSampleForSample) {
  const std::string type = std::to_string(GetParam().type);
  {
    // The driver encodes its pattern with its own code: the host reads it.
    TestAsioDriver driver("pattern=1;types=" + type + "," + type);
    ASSERT_TRUE(init());
    Capture capture(4800);
    ASSERT_TRUE(BASS_ASIO_ChannelEnable(BASS_ASIO_TRUE, 1, &Capture::callback,
                                        &capture));
    BASS_ASIO_ChannelSetFormat(BASS_ASIO_TRUE, 1, BASS_ASIO_FORMAT_FLOAT);
    ASSERT_TRUE(BASS_ASIO_Start(128, 0));
    // Capture stops at its capacity: 37 buffers give 4736 frames and the 38th adds only 64, so the
    // count ends at exactly 4800.
    ASSERT_TRUE(waitFor([&] { return capture.frames.load() >= 4800; }, 5));
    BASS_ASIO_Stop();
    // Cycles reach the host from a whole buffer on: 128 frames are two of
    // the pattern's periods.
    for (std::size_t n = 0; n < 4800; ++n)
      ASSERT_EQ(capture.samples[n], float((double(n % 64) - 32.0) / 64.0))
          << "frame " << n;
    // Closes the driver so that the second half opens it afresh with its own settings; the next
    // TestAsioDriver puts pattern back to 0.
    BASS_ASIO_Free();
  }
  // Played by the host, copied byte for byte by the driver, read back.
  TestAsioDriver driver("delay=5;types=" + type + "," + type);
  ASSERT_TRUE(init());
  Capture capture(9600);
  Player player;
  ASSERT_TRUE(
      BASS_ASIO_ChannelEnable(BASS_ASIO_TRUE, 0, &Capture::callback, &capture));
  ASSERT_TRUE(
      BASS_ASIO_ChannelEnable(BASS_ASIO_FALSE, 0, &Player::callback, &player));
  BASS_ASIO_ChannelSetFormat(BASS_ASIO_TRUE, 0, BASS_ASIO_FORMAT_FLOAT);
  BASS_ASIO_ChannelSetFormat(BASS_ASIO_FALSE, 0, BASS_ASIO_FORMAT_FLOAT);
  ASSERT_TRUE(BASS_ASIO_Start(128, 0));
  ASSERT_TRUE(waitFor([&] { return capture.frames.load() >= 9600; }, 5));
  BASS_ASIO_Stop();
  // sent() never returns 0 (it runs from 1/64 to 63/64), so the first nonzero sample is the
  // player's first. If nothing came back, first ends at 9600 and the latency check fails.
  std::size_t first = 0;
  while (first < 9600 && capture.samples[first] == 0.0f) ++first;
  // The loop is the reported 128 + 128 frames plus the driver's 5.
  EXPECT_EQ(first, 261u);
  // Compares from the first sample found, so a wrong latency and a damaged sample are reported
  // separately.
  for (std::size_t j = 0; first + j < 9600; ++j)
    ASSERT_EQ(capture.samples[first + j], sent(j)) << "frame " << j;
}

INSTANTIATE_TEST_SUITE_P(Every, AsioSampleType,
                         testing::Values(TypeCase{kInt16Msb, "Int16MSB"},
                                         TypeCase{kInt24Msb, "Int24MSB"},
                                         TypeCase{kInt32Msb, "Int32MSB"},
                                         TypeCase{kFloat32Msb, "Float32MSB"},
                                         TypeCase{kFloat64Msb, "Float64MSB"},
                                         TypeCase{kInt32Msb16, "Int32MSB16"},
                                         TypeCase{kInt32Msb18, "Int32MSB18"},
                                         TypeCase{kInt32Msb20, "Int32MSB20"},
                                         TypeCase{kInt32Msb24, "Int32MSB24"},
                                         TypeCase{kInt16Lsb, "Int16LSB"},
                                         TypeCase{kInt24Lsb, "Int24LSB"},
                                         TypeCase{kInt32Lsb, "Int32LSB"},
                                         TypeCase{kFloat32Lsb, "Float32LSB"},
                                         TypeCase{kFloat64Lsb, "Float64LSB"},
                                         TypeCase{kInt32Lsb16, "Int32LSB16"},
                                         TypeCase{kInt32Lsb18, "Int32LSB18"},
                                         TypeCase{kInt32Lsb20, "Int32LSB20"},
                                         TypeCase{kInt32Lsb24, "Int32LSB24"}),
                         [](const auto &info) {
                           return std::string(info.param.name);
                         });

// Bits accumulate here until a test clears them, so a notification that arrives before the wait
// begins is not lost. Atomic because the host may notify from another thread.
std::atomic<DWORD> notified{0};
void noteNotify(DWORD notify, void *) { notified.fetch_or(notify); }

// Notifications on, the driver opened and its first input captured at 128
// frames.
class AsioRunning : public AsioHost {
 protected:
  // Clears the old bits before installing the callback, so that nothing left by an earlier test
  // can satisfy a wait.
  bool startCapturing(Capture &capture) {
    notified = 0;
    BASS_ASIO_SetNotify(&noteNotify, nullptr);
    return init() &&
           BASS_ASIO_ChannelEnable(BASS_ASIO_TRUE, 0, &Capture::callback,
                                   &capture) &&
           BASS_ASIO_Start(128, 0);
  }
};

TEST_F(AsioRunning, AResetAndABufferSizeChangeReopenTheDriverAtTheNextStop) {
  TestAsioDriver driver("");
  Capture capture(96000);
  ASSERT_TRUE(startCapturing(capture));
  // Taken once the driver is running, so the init that opened it is not counted among the reopens
  // below.
  const int initsBefore = driver.inits();

  // The driver's new size shows only in a new driver object.
  driver.command("config:preferred=256");
  EXPECT_EQ(driver.command("buffer-size-change"), 1);
  // The notification has to arrive before the stop, since the stop is what reopens the driver.
  EXPECT_TRUE(
      waitFor([] { return (notified & BASS_ASIO_NOTIFY_RESET) != 0; }, 5));
  BASS_ASIO_Stop();
  EXPECT_EQ(driver.inits(), initsBefore + 1);
  BASS_ASIO_INFO info{};
  ASSERT_TRUE(BASS_ASIO_GetInfo(&info));
  EXPECT_EQ(info.bufpref, 256u);
  // The channel is not enabled again: its callback has to survive the reopen, which the growing
  // frame count below confirms.
  ASSERT_TRUE(BASS_ASIO_Start(256, 0)) << BASS_ASIO_ErrorGetCode();
  BASS_ASIO_STATUS status{};
  ASSERT_TRUE(BASS_ASIO_GetStatus(&status));
  EXPECT_EQ(status.frames, 256u);
  // The capture still holds the frames from before the reopen, so progress is measured from here:
  // 2560 more frames are ten buffers of 256.
  const std::size_t before = capture.frames.load();
  EXPECT_TRUE(
      waitFor([&] { return capture.frames.load() >= before + 2560; }, 5));

  // Without this the bit from the size change would end the next wait at once.
  notified = 0;
  EXPECT_EQ(driver.command("reset"), 1);
  EXPECT_TRUE(
      waitFor([] { return (notified & BASS_ASIO_NOTIFY_RESET) != 0; }, 5));
  BASS_ASIO_Stop();
  EXPECT_EQ(driver.inits(), initsBefore + 2);
  EXPECT_TRUE(BASS_ASIO_Start(256, 0));
}

TEST_F(AsioRunning, ChangedLatenciesAreReadAgainAndAnOverloadIsAnXrun) {
  TestAsioDriver driver("timeinfo=0;outputready=0");
  Capture capture(48000);
  ASSERT_TRUE(startCapturing(capture));
  // Plain bufferSwitch, no outputReady: cycles still come.
  EXPECT_TRUE(waitFor([&] { return capture.frames.load() >= 1280; }, 5));
  // The new figures must be readable straight after the command, with no stop or restart between.
  EXPECT_EQ(driver.command("latencies=300,200"), 1);
  EXPECT_EQ(BASS_ASIO_GetLatency(BASS_ASIO_TRUE), 300u);
  EXPECT_EQ(BASS_ASIO_GetLatency(BASS_ASIO_FALSE), 200u);
  EXPECT_EQ(driver.command("overload"), 1);
  EXPECT_TRUE(
      waitFor([] { return (notified & BASS_ASIO_NOTIFY_XRUN) != 0; }, 5));
  BASS_ASIO_STATUS status{};
  ASSERT_TRUE(BASS_ASIO_GetStatus(&status));
  // A lower bound, because a busy machine can add overloads of its own.
  EXPECT_GE(status.xruns, 1u);
}

TEST_F(AsioHost, AnInitThatFailsLeavesTheHostWorking) {
  TestAsioDriver driver("initfail=no server to connect to");
  EXPECT_FALSE(init());
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_DRIVER));
  // The virtual device, listed last, still opens.
  BASS_ASIO_DEVICEINFO info{};
  // Looks one index ahead, so it stops on the last valid index: with two devices listed, last ends
  // at 1.
  DWORD last = 0;
  while (BASS_ASIO_GetDeviceInfo(last + 1, &info)) ++last;
  EXPECT_TRUE(BASS_ASIO_Init(int(last), BASS_ASIO_THREAD));
}

TEST_F(AsioHost, AnInitThatBlocksFailsAtTheDeadlineInsteadOfHoldingTheCaller) {
  TestAsioDriver driver("initdelay=8000");
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(init());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - before)
          .count();
  // kDriverDeadline counts milliseconds, hence the division. A deadline of 5000 would accept from
  // 4.5 up to 6.5 seconds.
  EXPECT_LT(seconds, kDriverDeadline.count() / 1000.0 + 1.5);
  // The lower bound rules out an init that failed early for some other reason and never reached
  // the deadline.
  EXPECT_GE(seconds, kDriverDeadline.count() / 1000.0 - 0.5);
  // The host goes on: the virtual device opens.
  BASS_ASIO_DEVICEINFO info{};
  DWORD last = 0;
  while (BASS_ASIO_GetDeviceInfo(last + 1, &info)) ++last;
  EXPECT_TRUE(BASS_ASIO_Init(int(last), BASS_ASIO_THREAD));
}

}  // namespace
}  // namespace asio_test
