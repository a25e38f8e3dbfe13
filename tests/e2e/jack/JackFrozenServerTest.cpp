// A JACK server that stops answering (SIGSTOP) while the host uses it: no
// call waits on it past its deadline, the device is reported lost, and what
// the calls that missed leave behind does not grow when they are repeated.
#include <dirent.h>
#include <gtest/gtest.h>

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
using Clock = std::chrono::steady_clock;

constexpr const char *kVirtualDevice = "Quorvel Virtual Device";
// A stopped server is known at once; a call that waits on it gives up after
// two seconds and a few cycles. With room for a loaded machine.
constexpr auto kOpenAnswer = std::chrono::milliseconds(1000);
constexpr auto kCallAnswer = std::chrono::milliseconds(3000);

std::atomic<long> outputCalls{0};
DWORD countOutputCalls(BOOL, DWORD, void *buffer, DWORD length, void *) {
  std::memset(buffer, 0, length);
  outputCalls.fetch_add(1);
  return length;
}

std::string deviceName(DWORD device) {
  BASS_ASIO_DEVICEINFO info{};
  if (!BASS_ASIO_GetDeviceInfo(device, &info) || info.name == nullptr)
    return "<none>";
  return info.name;
}

int threadsOfThisProcess() {
  int count = 0;
  if (DIR *tasks = opendir("/proc/self/task")) {
    while (const dirent *entry = readdir(tasks))
      if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
  }
  return count;
}

template <typename Call>
std::chrono::milliseconds timeOf(Call call) {
  const auto start = Clock::now();
  call();
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() -
                                                               start);
}

BASS_ASIO_STATUS status() {
  BASS_ASIO_STATUS s{};
  BASS_ASIO_GetStatus(&s);
  return s;
}

class JackFrozenServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.ready());
    quorvel::bassasio::setDriverDiscovery({});
    ASSERT_EQ(deviceName(0), "JACK (" + server_.name() + ")");
  }
  void TearDown() override {
    server_.thaw();
    BASS_ASIO_Free();
    // A late call finishes once the server runs again.
    EXPECT_TRUE(eventually([] {
      if (!BASS_ASIO_Init(0, BASS_ASIO_THREAD)) return false;
      BASS_ASIO_Free();
      return true;
    }));
    quorvel::bassasio::setDriverDiscovery({});
  }

  void startRelay() {
    ASSERT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
    ASSERT_TRUE(BASS_ASIO_ChannelEnable(false, 0, countOutputCalls, nullptr));
    ASSERT_TRUE(BASS_ASIO_Start(0, 0));
    const long before = outputCalls.load();
    ASSERT_TRUE(eventually([&] { return outputCalls.load() > before + 3; }));
  }

  JackServerProcess server_;
};

TEST_F(JackFrozenServer, IsReportedLostWithinASecondOfItsCyclesStopping) {
  startRelay();
  server_.freeze();
  const auto took = timeOf([] {
    eventually([] { return status().lost != 0; }, std::chrono::seconds(5));
  });
  const BASS_ASIO_STATUS now = status();
  EXPECT_EQ(now.lost, DWORD(BASS_ASIO_TRUE));
  EXPECT_STREQ(now.reason, "server not responding");
  EXPECT_LT(took, std::chrono::milliseconds(1000));
  std::printf("lost reported %lld ms after the freeze\n",
              static_cast<long long>(took.count()));
}

TEST_F(JackFrozenServer, StopAndFreeCompleteWithinTheirDeadline) {
  startRelay();
  server_.freeze();
  BOOL stopped = BASS_ASIO_FALSE;
  EXPECT_LT(timeOf([&] { stopped = BASS_ASIO_Stop(); }), kCallAnswer);
  EXPECT_EQ(stopped, BASS_ASIO_TRUE);
  // The device counts as gone: nothing left to free.
  EXPECT_LT(timeOf([] { BASS_ASIO_Free(); }), kOpenAnswer);
  const int threads = threadsOfThisProcess();
  // While the late call still waits, the device is refused at once, and
  // asking again and again leaves nothing more behind.
  for (int attempt = 0; attempt < 20; ++attempt) {
    EXPECT_LT(timeOf([] { EXPECT_FALSE(BASS_ASIO_Init(0, BASS_ASIO_THREAD)); }),
              kOpenAnswer);
    EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_DRIVER));
    EXPECT_STREQ(BASS_ASIO_ErrorGetReason(), "not responding");
  }
  EXPECT_EQ(threadsOfThisProcess(), threads);
  // Other devices go on as before.
  EXPECT_TRUE(BASS_ASIO_Init(1, BASS_ASIO_THREAD));
  EXPECT_TRUE(BASS_ASIO_Free());
}

TEST_F(JackFrozenServer, InitFailsWithinItsDeadlineAndRepeatsLeaveNoMore) {
  server_.freeze();
  BOOL opened = BASS_ASIO_TRUE;
  EXPECT_LT(timeOf([&] { opened = BASS_ASIO_Init(0, BASS_ASIO_THREAD); }),
            kOpenAnswer);
  EXPECT_EQ(opened, BASS_ASIO_FALSE);
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_DRIVER));
  EXPECT_STREQ(BASS_ASIO_ErrorGetReason(), "server not responding");
  const int threads = threadsOfThisProcess();
  for (int attempt = 0; attempt < 20; ++attempt)
    EXPECT_FALSE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  EXPECT_EQ(threadsOfThisProcess(), threads);
}

TEST_F(JackFrozenServer, IsListedWithinItsDeadlineAndOpeningItSaysWhy) {
  server_.freeze();
  int threadsAfterFirst = 0;
  for (int listing = 0; listing < 5; ++listing) {
    quorvel::bassasio::setDriverDiscovery({});
    std::string first;
    EXPECT_LT(timeOf([&] { first = deviceName(0); }), kOpenAnswer);
    EXPECT_EQ(first, "JACK (" + server_.name() + ")");
    EXPECT_EQ(deviceName(1), kVirtualDevice);
    BOOL opened = BASS_ASIO_TRUE;
    EXPECT_LT(timeOf([&] { opened = BASS_ASIO_Init(0, BASS_ASIO_THREAD); }),
              kOpenAnswer);
    EXPECT_EQ(opened, BASS_ASIO_FALSE);
    EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_DRIVER));
    EXPECT_STREQ(BASS_ASIO_ErrorGetReason(), "server not responding");
    if (listing == 0) threadsAfterFirst = threadsOfThisProcess();
  }
  // What waits on the server does not grow however often it is asked.
  EXPECT_EQ(threadsOfThisProcess(), threadsAfterFirst);
}

TEST_F(JackFrozenServer, ABufferSizeSentToItCountsAsTheDeviceGone) {
  startRelay();
  server_.freeze();
  DWORD applied = 1;
  EXPECT_LT(
      timeOf([&] { applied = BASS_ASIO_SettingSet("buffer-size", "512"); }),
      kCallAnswer);
  EXPECT_EQ(applied, 0u);
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_DRIVER));
  EXPECT_STREQ(BASS_ASIO_ErrorGetReason(), "not responding");
  EXPECT_LT(timeOf([] { BASS_ASIO_Stop(); }), kOpenAnswer);
}

}  // namespace
