// The ALSA driver as the program sees it: through the ASIO host's C API, on
// the rig's PCMs, named through the stored driver setting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "AlsaRig.h"
#include "BassASIO.h"
#include "DriverRegistry.h"
#include "StderrCapture.h"

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;

struct Listed {
  std::string name, driver;
};

Listed listed(DWORD device) {
  BASS_ASIO_DEVICEINFO info{};
  if (!BASS_ASIO_GetDeviceInfo(device, &info)) return {"<none>", ""};
  return {info.name ? info.name : "", info.driver ? info.driver : ""};
}

std::string setting(const char *id) {
  BASS_ASIO_SETTINGINFO info{};
  for (DWORD i = 0; BASS_ASIO_SettingGetInfo(i, &info); ++i)
    if (std::strcmp(info.id, id) == 0) return info.value;
  return "<none>";
}

std::atomic<long> calls{0};
std::atomic<int> stallMilliseconds{0};
DWORD playSilence(BOOL, DWORD, void *buffer, DWORD length, void *) {
  if (const int stall = stallMilliseconds.exchange(0); stall > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(stall));
  std::memset(buffer, 0, length);
  calls.fetch_add(1);
  return length;
}

std::atomic<int> lostNotes{0}, xrunNotes{0};
void countNotes(DWORD notify, void *) {
  if (notify == BASS_ASIO_NOTIFY_LOST) lostNotes.fetch_add(1);
  if (notify == BASS_ASIO_NOTIFY_XRUN) xrunNotes.fetch_add(1);
}

class AlsaHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.ready());
    BASS_ASIO_SetDriverDefault("alsa", "pcms", "rig_hw,rig_hw_plug");
    quorvel::bassasio::setDriverDiscovery({});
    BASS_ASIO_SetNotify(countNotes, nullptr);
    lostNotes = xrunNotes = 0;
    calls = 0;
  }
  void TearDown() override {
    BASS_ASIO_Free();
    BASS_ASIO_SetNotify(nullptr, nullptr);
    BASS_ASIO_SetDriverDefault("alsa", "pcms", "");
    quorvel::bassasio::setDriverDiscovery({});
  }
  bool startFirstOutput() {
    return BASS_ASIO_Init(1, BASS_ASIO_THREAD) &&
           BASS_ASIO_ChannelEnable(false, 0, playSilence, nullptr) &&
           BASS_ASIO_Start(0, 0) && eventually([] { return calls > 10; });
  }

  AlsaRig rig_;
};

TEST_F(AlsaHostTest, ListedAfterJackAndBeforeTheVirtualDevice) {
  EXPECT_EQ(listed(0).driver, "jack");
  EXPECT_EQ(listed(1).name, "ALSA: Quorvel rig: loop pair 1-2");
  EXPECT_EQ(listed(1).driver, "alsa");
  EXPECT_EQ(listed(2).name, "ALSA: Quorvel rig: loop via plug");
  EXPECT_EQ(listed(3).driver, "virtual");
  EXPECT_EQ(listed(4).name, "<none>");
}

TEST_F(AlsaHostTest, FiguresAndSettingsThroughTheHost) {
  ASSERT_TRUE(BASS_ASIO_Init(2, BASS_ASIO_THREAD));
  BASS_ASIO_INFO info{};
  ASSERT_TRUE(BASS_ASIO_GetInfo(&info));
  EXPECT_EQ(info.inputs, 2u);
  EXPECT_EQ(info.outputs, 2u);
  EXPECT_EQ(info.bufmin, 256u);
  EXPECT_EQ(info.bufpref, 256u);
  EXPECT_EQ(info.bufgran, 256);
  EXPECT_EQ(BASS_ASIO_GetRate(), 48000.0);
  EXPECT_EQ(setting("hardware"), "rig_hw_plug");
  EXPECT_EQ(BASS_ASIO_SettingSet("format", "S24_3LE"),
            DWORD(BASS_ASIO_APPLIED_NOW));
  EXPECT_EQ(BASS_ASIO_SettingSet("format", "U8"), 0u);
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(false, 0, playSilence, nullptr));
  ASSERT_TRUE(BASS_ASIO_Start(512, 0));
  EXPECT_EQ(setting("format-in-use"), "S24_3LE");
  EXPECT_EQ(BASS_ASIO_GetLatency(true), 512u);
  EXPECT_EQ(BASS_ASIO_GetLatency(false), 512u);
}

TEST_F(AlsaHostTest, AStalledCallbackIsCountedAsAnXrun) {
  ASSERT_TRUE(startFirstOutput());
  stallMilliseconds = 200;
  ASSERT_TRUE(eventually([] { return xrunNotes.load() > 0; }));
  BASS_ASIO_STATUS status{};
  ASSERT_TRUE(BASS_ASIO_GetStatus(&status));
  EXPECT_GE(status.xruns, 1u);
  EXPECT_FALSE(status.lost);
  const long before = calls;
  EXPECT_TRUE(eventually([&] { return calls > before + 10; }));
}

TEST_F(AlsaHostTest, AKilledServerIsALostDeviceAndPrintsNothing) {
  ASSERT_TRUE(startFirstOutput());
  rig_.dropLoop();
  StderrCapture stderrCapture;
  rig_.server().kill();
  ASSERT_TRUE(eventually([] { return lostNotes.load() > 0; }, 5s));
  BASS_ASIO_STATUS status{};
  ASSERT_TRUE(BASS_ASIO_GetStatus(&status));
  EXPECT_TRUE(status.lost);
  EXPECT_STREQ(status.reason, "device stopped delivering");
  EXPECT_TRUE(BASS_ASIO_Stop());
  EXPECT_TRUE(BASS_ASIO_Free());
  // With the server gone the PCM cannot open: Init says why, and quietly.
  EXPECT_FALSE(BASS_ASIO_Init(1, BASS_ASIO_THREAD));
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_DRIVER));
  EXPECT_STREQ(BASS_ASIO_ErrorGetReason(), "no such device");
  EXPECT_EQ(stderrCapture.text(), "");
}

int threadsOfThisProcess() {
  int count = 0;
  for (const auto &entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++count;
  }
  return count;
}

template <typename Call>
std::chrono::milliseconds timeOf(Call call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
}

// While a late call still waits, the device is refused at once, and asking
// again and again leaves nothing more behind.
void expectRefusedAtOnceWithoutGrowing(int device) {
  const int threads = threadsOfThisProcess();
  for (int attempt = 0; attempt < 10; ++attempt) {
    EXPECT_LT(timeOf([&] { EXPECT_FALSE(BASS_ASIO_Init(device, 0)); }), 1000ms);
    EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_DRIVER));
    EXPECT_STREQ(BASS_ASIO_ErrorGetReason(), "not responding");
  }
  EXPECT_EQ(threadsOfThisProcess(), threads);
}

// A server that pauses now and then, as a loaded machine's does, and goes
// on: a pause longer than the plain watchdog's bound, after one the device
// came back from, is not a lost device, and the cycles go on.
TEST_F(AlsaHostTest, AServerThatPausedBeforeMayPauseLongerWithoutBeingLost) {
  ASSERT_TRUE(startFirstOutput());
  for (auto pause : {300ms, 800ms}) {
    rig_.server().freeze();
    std::this_thread::sleep_for(pause);
    rig_.server().thaw();
    const long before = calls;
    EXPECT_TRUE(eventually([&] { return calls > before + 10; }));
  }
  EXPECT_EQ(lostNotes.load(), 0);
  BASS_ASIO_STATUS status{};
  ASSERT_TRUE(BASS_ASIO_GetStatus(&status));
  EXPECT_FALSE(status.lost);
}

// The jack plug-in's server stops (SIGSTOP): the watchdog reports the
// device lost, and closing it, which waits on the server inside alsa-lib,
// keeps its deadline.
TEST_F(AlsaHostTest, AFrozenServerIsLostAndStopAndFreeKeepTheirDeadlines) {
  ASSERT_TRUE(startFirstOutput());
  rig_.server().freeze();
  ASSERT_TRUE(eventually([] { return lostNotes.load() > 0; }, 5s));
  BASS_ASIO_STATUS status{};
  ASSERT_TRUE(BASS_ASIO_GetStatus(&status));
  EXPECT_STREQ(status.reason, "device stopped delivering");
  EXPECT_LT(timeOf([] { BASS_ASIO_Stop(); }), 3000ms);
  EXPECT_LT(timeOf([] { BASS_ASIO_Free(); }), 3000ms);
  expectRefusedAtOnceWithoutGrowing(1);
  rig_.server().thaw();
  // The late close ends once the server runs again.
  EXPECT_TRUE(eventually([] {
    if (!BASS_ASIO_Init(1, BASS_ASIO_THREAD)) return false;
    return BASS_ASIO_Free() != 0;
  }));
}

// A configured PCM whose open never returns (a FIFO nobody writes).
TEST_F(AlsaHostTest, APcmWhoseOpenBlocksFailsWithinTheOpenDeadline) {
  BASS_ASIO_SetDriverDefault("alsa", "pcms", "rig_blocking");
  quorvel::bassasio::setDriverDiscovery({});
  ASSERT_EQ(listed(1).name, "ALSA: Quorvel rig: blocking");
  BOOL opened = BASS_ASIO_TRUE;
  EXPECT_LT(timeOf([&] { opened = BASS_ASIO_Init(1, BASS_ASIO_THREAD); }),
            1000ms);
  EXPECT_EQ(opened, BASS_ASIO_FALSE);
  EXPECT_STREQ(BASS_ASIO_ErrorGetReason(), "not responding");
  expectRefusedAtOnceWithoutGrowing(1);
  // Other devices go on as before.
  EXPECT_TRUE(BASS_ASIO_Init(2, BASS_ASIO_THREAD));
  EXPECT_TRUE(BASS_ASIO_Free());
  unblockBlockingPcm();
  EXPECT_TRUE(eventually([] {
    if (!BASS_ASIO_Init(1, BASS_ASIO_THREAD)) return false;
    return BASS_ASIO_Free() != 0;
  }));
}

// The period chosen while running waits for the next start, says so, and
// leaves the figures of the running stream as they are until then.
TEST_F(AlsaHostTest, APeriodChosenWhileRunningWaitsForTheNextStart) {
  ASSERT_TRUE(startFirstOutput());
  EXPECT_EQ(setting("period"), "256");
  EXPECT_EQ(BASS_ASIO_SettingSet("period", "512"),
            DWORD(BASS_ASIO_APPLIED_NEXTSTART));
  BASS_ASIO_INFO info{};
  ASSERT_TRUE(BASS_ASIO_GetInfo(&info));
  EXPECT_EQ(info.bufpref, 256u) << "the running stream's";
  EXPECT_EQ(BASS_ASIO_GetLatency(true), 256u);

  ASSERT_TRUE(BASS_ASIO_Stop());
  ASSERT_TRUE(BASS_ASIO_GetInfo(&info));
  EXPECT_EQ(info.bufpref, 512u);
  ASSERT_TRUE(BASS_ASIO_Start(0, 0));
  BASS_ASIO_STATUS status{};
  ASSERT_TRUE(BASS_ASIO_GetStatus(&status));
  EXPECT_EQ(status.frames, 512u);
  EXPECT_EQ(BASS_ASIO_GetLatency(true), 512u);
  EXPECT_EQ(setting("period"), "512");
}

// rig_hw takes FLOAT_LE only: another format is refused, not quietly
// replaced at the start.
TEST_F(AlsaHostTest, AFormatTheDeviceDoesNotTakeIsRefused) {
  ASSERT_TRUE(BASS_ASIO_Init(1, BASS_ASIO_THREAD));
  EXPECT_EQ(BASS_ASIO_SettingSet("format", "S16_LE"), 0u);
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_ILLPARAM));
  EXPECT_EQ(setting("format"), "auto");
  EXPECT_EQ(BASS_ASIO_SettingSet("format", "FLOAT_LE"),
            DWORD(BASS_ASIO_APPLIED_NOW));
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(false, 0, playSilence, nullptr));
  ASSERT_TRUE(BASS_ASIO_Start(0, 0));
  EXPECT_EQ(setting("format"), "FLOAT_LE");
  EXPECT_EQ(setting("format-in-use"), "FLOAT_LE");
}

// None of the named PCMs opens: its settings still show, and a new list is
// taken for the next run, which is when the devices are listed again.
TEST_F(AlsaHostTest, ThePcmListOfADeviceThatCannotOpenCanBeMended) {
  BASS_ASIO_SetDriverDefault("alsa", "pcms", "rig_no_such_pcm");
  quorvel::bassasio::setDriverDiscovery({});
  ASSERT_EQ(listed(1).driver, "alsa");
  EXPECT_FALSE(BASS_ASIO_Init(1, BASS_ASIO_THREAD));
  EXPECT_EQ(setting("pcms"), "rig_no_such_pcm");
  EXPECT_EQ(BASS_ASIO_SettingSet("pcms", "rig_hw"),
            DWORD(BASS_ASIO_APPLIED_NEXTLISTING));
  EXPECT_EQ(setting("pcms"), "rig_hw");
  EXPECT_EQ(listed(1).name, "ALSA: rig_no_such_pcm") << "until listed again";
  // Kept for the next run, as the window's panel keeps what a driver took.
  BASS_ASIO_SetDriverDefault("alsa", "pcms", "rig_hw");
  quorvel::bassasio::setDriverDiscovery({});
  EXPECT_EQ(listed(1).name, "ALSA: Quorvel rig: loop pair 1-2");
  EXPECT_TRUE(BASS_ASIO_Init(1, BASS_ASIO_THREAD));
}

}  // namespace
}  // namespace quorvel::testing
