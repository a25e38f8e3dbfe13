// The host's answers to set-up calls: devices, channels, states, errors.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "ScriptedHost.h"

namespace quorvel::bassasio::testing {
namespace {

// Fills the callback slot that enabling a channel asks for. It hands back the length it was given
// and leaves the buffer alone, because the tests here judge the results of set-up calls, not the
// audio.
DWORD ignoreBuffers(BOOL, DWORD, void *, DWORD length, void *) {
  return length;
}

// Gives these tests a suite name of their own; the scripting of devices comes from the base.
class HostSetup : public ScriptedHost {};

// A program walks the list by index until a call fails, so the failure one past the end must carry
// the device error and nothing earlier may look like the end.
TEST_F(HostSetup, ListsDevicesInOrderAndEndsWithAnError) {
  auto first = std::make_shared<DriverScript>();
  first->name = "First";
  auto second = std::make_shared<DriverScript>();
  // An empty name is still a device: the call succeeds for it, and only index 2 ends the list.
  second->name = "";
  useDevices({first, second});

  BASS_ASIO_DEVICEINFO info{};
  ASSERT_TRUE(BASS_ASIO_GetDeviceInfo(0, &info));
  EXPECT_STREQ(info.name, "First");
  ASSERT_TRUE(BASS_ASIO_GetDeviceInfo(1, &info));
  EXPECT_STREQ(info.name, "");
  EXPECT_FALSE(BASS_ASIO_GetDeviceInfo(2, &info));
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_DEVICE));
  // Device 0 exists, so the different code shows that the missing structure is what was refused.
  EXPECT_FALSE(BASS_ASIO_GetDeviceInfo(0, nullptr));
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_ILLPARAM));
}

// The list is read once, until the program asks for it anew: then a device
// that came since is listed, one that went is not, and the device that was
// current is freed.
TEST_F(HostSetup, ListingAgainFindsTheDevicesThereNow) {
  int listings = 0;
  // Each discovery finds one device more than the last: the first run gives "Device 0", the second
  // "Device 0" and "Device 1". The counter is captured by reference, so it must stay in scope for
  // as long as this discovery can be run.
  setDriverDiscovery([&listings] {
    DriverList drivers;
    ++listings;
    for (int i = 0; i < listings; ++i) {
      auto script = std::make_shared<DriverScript>();
      script->name = "Device " + std::to_string(i);
      drivers.push_back(std::make_unique<ScriptedDriver>(script));
    }
    return drivers;
  });
  BASS_ASIO_DEVICEINFO info{};
  ASSERT_TRUE(BASS_ASIO_GetDeviceInfo(0, &info));
  ASSERT_TRUE(BASS_ASIO_Init(0, 0));
  // Asking past the end must not set off another discovery; the count stays at 1.
  EXPECT_FALSE(BASS_ASIO_GetDeviceInfo(1, &info));
  EXPECT_EQ(listings, 1);

  ASSERT_TRUE(BASS_ASIO_ListDevicesAgain());
  EXPECT_FALSE(BASS_ASIO_Free());  // no device is current any more
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_INIT));
  ASSERT_TRUE(BASS_ASIO_GetDeviceInfo(1, &info));
  EXPECT_STREQ(info.name, "Device 1");
  EXPECT_FALSE(BASS_ASIO_GetDeviceInfo(2, &info));
  // The three calls that read the new list share one discovery between them.
  EXPECT_EQ(listings, 2);
  EXPECT_TRUE(BASS_ASIO_Init(1, 0));
}

TEST_F(HostSetup, CallsThatNeedADeviceFailWithoutOne) {
  useOneDevice();
  BASS_ASIO_CHANNELINFO channel{};
  BASS_ASIO_INFO info{};
  BASS_ASIO_STATUS status{};
  BASS_ASIO_SETTINGINFO setting{};
  // The calls are made while the table is being filled, from top to bottom, before any device is
  // initialised. The loop below only reads their results, so the error code found after it is the
  // one left by the last entry.
  struct Case {
    const char *call;
    bool succeeded;
  } cases[] = {
      {"Free", BASS_ASIO_Free() != 0},
      {"Start", BASS_ASIO_Start(0, 0) != 0},
      {"Stop", BASS_ASIO_Stop() != 0},
      {"ChannelGetInfo", BASS_ASIO_ChannelGetInfo(-1, 0, &channel) != 0},
      {"ChannelEnable",
       BASS_ASIO_ChannelEnable(-1, 0, ignoreBuffers, nullptr) != 0},
      {"ChannelJoin", BASS_ASIO_ChannelJoin(-1, 1, 0) != 0},
      {"ChannelSetFormat",
       BASS_ASIO_ChannelSetFormat(0, 0, BASS_ASIO_FORMAT_FLOAT) != 0},
      {"GetRate", BASS_ASIO_GetRate() != 0.0},
      {"GetLatency", BASS_ASIO_GetLatency(-1) != 0},
      {"GetInfo", BASS_ASIO_GetInfo(&info) != 0},
      {"ControlPanel", BASS_ASIO_ControlPanel() != 0},
      {"GetStatus", BASS_ASIO_GetStatus(&status) != 0},
      {"SettingGetInfo", BASS_ASIO_SettingGetInfo(0, &setting) != 0},
      {"SettingSet", BASS_ASIO_SettingSet("rate", "48000") != 0},
  };
  for (const Case &c : cases) EXPECT_FALSE(c.succeeded) << c.call;
  // Each failed with the same code; the last one is still there.
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_INIT));
  // And the host still works afterwards.
  EXPECT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  // A call that succeeds clears the code left by the failures before it.
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_OK));
}

// One device is current at a time. Asking for another is refused, and so is asking for the same
// one again, until it is freed.
TEST_F(HostSetup, InitRefusesASecondDeviceUntilFreed) {
  auto a = std::make_shared<DriverScript>();
  auto b = std::make_shared<DriverScript>();
  useDevices({a, b});
  ASSERT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  EXPECT_FALSE(BASS_ASIO_Init(1, BASS_ASIO_THREAD));
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_ALREADY));
  EXPECT_FALSE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  // The refusal comes before the second driver is touched, not after opening and closing it.
  EXPECT_EQ(b->opened, 0);
  ASSERT_TRUE(BASS_ASIO_Free());
  EXPECT_EQ(a->closed, 1);
  EXPECT_TRUE(BASS_ASIO_Init(1, BASS_ASIO_THREAD));
  EXPECT_EQ(b->opened, 1);
}

// Only one device is listed, so 1 lies just past the end and -2 below the start. The flags case
// names the device whose driver cannot open, yet expects the parameter error: bad flags are
// reported ahead of the driver's failure.
TEST_F(HostSetup, InitReportsBadDevicesFlagsAndDriverFailures) {
  auto failing = std::make_shared<DriverScript>();
  failing->opens = false;
  useDevices({failing});
  struct Case {
    int device;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {1, BASS_ASIO_THREAD, BASS_ASIO_ERROR_DEVICE},
      {-2, BASS_ASIO_THREAD, BASS_ASIO_ERROR_DEVICE},
      {0, 0x80, BASS_ASIO_ERROR_ILLPARAM},
      {0, BASS_ASIO_THREAD, BASS_ASIO_ERROR_DRIVER},
  };
  for (const Case &c : cases) {
    EXPECT_FALSE(BASS_ASIO_Init(c.device, c.flags)) << c.device;
    EXPECT_EQ(BASS_ASIO_ErrorGetCode(), c.error) << c.device;
  }
  // A device that failed to open is not current.
  EXPECT_FALSE(BASS_ASIO_Free());
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_INIT));
}

TEST_F(HostSetup, ChannelInfoGivesNamesGroupsAndFormats) {
  auto script = useOneDevice();
  // Three inputs replace the scripted ones before Init: a short name, one of exactly 32 characters
  // and one that has to be cut to 32.
  script->inputs = {"Line 1", std::string(32, 'x'), std::string(40, 'y')};
  ASSERT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  ASSERT_TRUE(BASS_ASIO_ChannelJoin(-1, 1, 0));

  BASS_ASIO_CHANNELINFO info;
  // Filled with a non-zero pattern so that a field the call fails to write, or a missing
  // terminator after the short name, shows up instead of passing as a lucky zero.
  std::memset(&info, 0x55, sizeof info);
  ASSERT_TRUE(BASS_ASIO_ChannelGetInfo(-1, 0, &info));
  EXPECT_STREQ(info.name, "Line 1");
  EXPECT_EQ(info.group, 0u);
  EXPECT_EQ(info.format, DWORD(BASS_ASIO_FORMAT_FLOAT));
  ASSERT_TRUE(BASS_ASIO_ChannelGetInfo(-1, 1, &info));
  // The length is given because a name of 32 characters or more takes up the whole field and
  // leaves no room for a terminator.
  EXPECT_EQ(std::string(info.name, 32), std::string(32, 'x'));
  // Input 1 was joined to input 0, so it reports 0 as its group.
  EXPECT_EQ(info.group, 0u);
  ASSERT_TRUE(BASS_ASIO_ChannelGetInfo(-1, 2, &info));
  EXPECT_EQ(std::string(info.name, 32), std::string(32, 'y'));

  EXPECT_FALSE(BASS_ASIO_ChannelGetInfo(-1, 3, &info));
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_ILLPARAM));
  ASSERT_TRUE(BASS_ASIO_ChannelGetInfo(0, 1, &info));
  // Channels are numbered from 0, while the scripted names count from 1.
  EXPECT_STREQ(info.name, "Out 2");
  EXPECT_FALSE(BASS_ASIO_ChannelGetInfo(0, 2, &info));
}

// With two channels each way, 0 and 1 are the only valid numbers. A join checks both of its ends,
// and a channel cannot be joined to itself.
TEST_F(HostSetup, ChannelCallsOnMissingChannelsFail) {
  useOneDevice();  // two inputs, two outputs
  ASSERT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  struct Case {
    const char *call;
    bool succeeded;
  } cases[] = {
      {"enable input 2",
       BASS_ASIO_ChannelEnable(-1, 2, ignoreBuffers, nullptr) != 0},
      {"enable output 7",
       BASS_ASIO_ChannelEnable(0, 7, ignoreBuffers, nullptr) != 0},
      {"join input 2 to 1", BASS_ASIO_ChannelJoin(-1, 2, 1) != 0},
      {"join output 1 to 2", BASS_ASIO_ChannelJoin(0, 1, 2) != 0},
      {"join output 1 to -5", BASS_ASIO_ChannelJoin(0, 1, -5) != 0},
      {"join output 1 to itself", BASS_ASIO_ChannelJoin(0, 1, 1) != 0},
      {"format of input 9",
       BASS_ASIO_ChannelSetFormat(-1, 9, BASS_ASIO_FORMAT_FLOAT) != 0},
  };
  for (const Case &c : cases) {
    EXPECT_FALSE(c.succeeded) << c.call;
    EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_ILLPARAM))
        << c.call;
  }
  // Here the channel exists and only the format is unknown, which has an error code of its own.
  EXPECT_FALSE(BASS_ASIO_ChannelSetFormat(-1, 0, 12345));
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_FORMAT));
  // The device is still usable.
  EXPECT_TRUE(BASS_ASIO_ChannelEnable(-1, 0, ignoreBuffers, nullptr));
  EXPECT_TRUE(BASS_ASIO_ChannelJoin(-1, 1, 0));
}

TEST_F(HostSetup, DeviceFiguresComeFromTheDriver) {
  auto script = useOneDevice();
  script->name = std::string(40, 'n');
  script->rate = 44100.0;
  // The order is minimum, maximum, preferred, granularity; a granularity of -1 allows only powers
  // of two.
  script->sizes = {64, 2048, 256, -1};
  ASSERT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  EXPECT_EQ(BASS_ASIO_GetRate(), 44100.0);
  EXPECT_EQ(BASS_ASIO_GetLatency(-1), 256u);
  EXPECT_EQ(BASS_ASIO_GetLatency(0), 512u);
  BASS_ASIO_INFO info{};
  ASSERT_TRUE(BASS_ASIO_GetInfo(&info));
  // Unlike a channel's name, the device's name keeps its terminator: 40 characters are cut to 31.
  EXPECT_EQ(std::string(info.name), std::string(31, 'n'));
  EXPECT_EQ(info.inputs, 2u);
  EXPECT_EQ(info.outputs, 2u);
  EXPECT_EQ(int(info.bufmin), 64);
  EXPECT_EQ(int(info.bufmax), 2048);
  EXPECT_EQ(int(info.bufpref), 256);
  EXPECT_EQ(int(info.bufgran), -1);
  EXPECT_EQ(info.initflags, DWORD(BASS_ASIO_THREAD));
}

TEST_F(HostSetup, StartChecksBufferLengthAndChannels) {
  auto script = useOneDevice();
  script->sizes = {64, 2048, 256, -1};
  ASSERT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  // Length 0 would be acceptable, so what fails here is that no channel is enabled.
  EXPECT_FALSE(BASS_ASIO_Start(0, 0));
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_NOCHAN));
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, ignoreBuffers, nullptr));
  // 32 is below the minimum and 4096 above the maximum; 100 is within the range but no power of
  // two.
  for (DWORD bad : {32u, 4096u, 100u}) {
    EXPECT_FALSE(BASS_ASIO_Start(bad, 0)) << bad;
    EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_ILLPARAM));
  }
  ASSERT_TRUE(BASS_ASIO_Start(512, 0));
  EXPECT_EQ(script->startedFrames, 512);
  EXPECT_EQ(BASS_ASIO_GetLatency(-1), 256u);  // the script's fixed figure
  ASSERT_TRUE(BASS_ASIO_Stop());
  ASSERT_TRUE(BASS_ASIO_Start(0, 0));
  // Length 0 stood for the preferred size, and the driver was given the actual figure.
  EXPECT_EQ(script->startedFrames, 256);
}

// Start(0) takes the driver's preferred size only if it is one of the sizes
// it offers: a driver is never asked for another.
TEST_F(HostSetup, StartAsksTheDriverOnlyForSizesItOffers) {
  // In the last row valid sizes are 16 plus a multiple of 16; 40 - 16 = 24 is not one, so 40 falls
  // between 32 and 48.
  const BufferSizes offered[] = {
      {64, 2048, 4096, -1},  // preferred above the maximum
      {64, 2048, 32, -1},    // below the minimum
      {64, 2048, 100, -1},   // not a power of two
      {16, 1024, 40, 16},    // off the granularity's steps
  };
  for (const BufferSizes &sizes : offered) {
    auto script = useOneDevice();
    script->sizes = sizes;
    ASSERT_TRUE(BASS_ASIO_Init(0, 0));
    ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, ignoreBuffers, nullptr));
    EXPECT_FALSE(BASS_ASIO_Start(0, 0)) << sizes.preferred;
    EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_ILLPARAM));
    // Still zero: the size was refused before the driver was asked to start.
    EXPECT_EQ(script->startedFrames, 0) << sizes.preferred;
    ASSERT_TRUE(BASS_ASIO_Free());
  }
}

// A minimum far below zero: the steps of the granularity still count from
// it, without overflowing.
TEST_F(HostSetup, GranularityStepsCountFromAFarNegativeMinimum) {
  auto script = useOneDevice();
  // The distance from this minimum to 256 is 2147483904, more than an int can hold, so the check
  // has to be made in a wider type.
  script->sizes = {std::numeric_limits<int>::min(), 2048, 256, 3};
  ASSERT_TRUE(BASS_ASIO_Init(0, 0));
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, ignoreBuffers, nullptr));
  // 2^31 + 256 is a multiple of 3, 2^31 + 257 is not.
  EXPECT_FALSE(BASS_ASIO_Start(257, 0));
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_ILLPARAM));
  ASSERT_TRUE(BASS_ASIO_Start(256, 0));
  EXPECT_EQ(script->startedFrames, 256);
}

// Channels can be enabled, joined or given a format only while the device is stopped. The same
// error code answers a start while running and a stop while not running.
TEST_F(HostSetup, RunningDeviceRefusesChangesAndASecondStart) {
  useOneDevice();
  ASSERT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, ignoreBuffers, nullptr));
  ASSERT_TRUE(BASS_ASIO_Start(0, 0));
  EXPECT_FALSE(BASS_ASIO_Start(0, 0));
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_START));
  EXPECT_FALSE(BASS_ASIO_ChannelEnable(0, 1, ignoreBuffers, nullptr));
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_START));
  EXPECT_FALSE(BASS_ASIO_ChannelJoin(0, 1, 0));
  EXPECT_FALSE(BASS_ASIO_ChannelSetFormat(0, 0, BASS_ASIO_FORMAT_16BIT));
  ASSERT_TRUE(BASS_ASIO_Stop());
  EXPECT_FALSE(BASS_ASIO_Stop());
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_START));
  // The very join refused above is accepted once the device has stopped.
  EXPECT_TRUE(BASS_ASIO_ChannelJoin(0, 1, 0));
}

// After a failed start the device must not count as running: Stop has nothing to stop, and a
// channel can be enabled, which a running device would refuse.
TEST_F(HostSetup, DriverThatCannotStartLeavesTheDeviceStopped) {
  auto script = useOneDevice();
  script->starts = false;
  ASSERT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, ignoreBuffers, nullptr));
  EXPECT_FALSE(BASS_ASIO_Start(0, 0));
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_DRIVER));
  EXPECT_FALSE(BASS_ASIO_Stop());
  EXPECT_TRUE(BASS_ASIO_ChannelEnable(0, 1, ignoreBuffers, nullptr));
  script->starts = true;
  // The retry needs neither a new Init nor the first channel enabled again.
  EXPECT_TRUE(BASS_ASIO_Start(0, 0));
}

TEST_F(HostSetup, StartFailureGivesTheDriversReasonOrNone) {
  auto script = useOneDevice();
  script->starts = false;
  ASSERT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, ignoreBuffers, nullptr));
  script->startFailure = "ports not connected";
  EXPECT_FALSE(BASS_ASIO_Start(0, 0));
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_DRIVER));
  EXPECT_STREQ(BASS_ASIO_ErrorGetReason(), "ports not connected");
  // A reason is never left over from an earlier failure.
  script->startFailure = nullptr;
  EXPECT_FALSE(BASS_ASIO_Start(0, 0));
  // With no reason from the driver the host gives an empty string, not a null pointer, so a caller
  // can print it unchecked.
  EXPECT_STREQ(BASS_ASIO_ErrorGetReason(), "");
}

TEST_F(HostSetup, InitWaitsForTheDevicesCloseStillUnderWay) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows drivers bound their own calls: none runs late";
#endif
  auto script = useOneDevice();
  // Longer than a close may take: Free gives up on it, and it runs on.
  script->closeTakes = std::chrono::milliseconds(2300);
  ASSERT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD));
  ASSERT_TRUE(BASS_ASIO_Free());
  // The test means something only if the close is still running here, hence the assertion: Free
  // has reported success, but the driver has not finished closing.
  ASSERT_EQ(script->closed.load(), 0);
  script->closeTakes = std::chrono::milliseconds(0);
  EXPECT_TRUE(BASS_ASIO_Init(0, BASS_ASIO_THREAD))
      << BASS_ASIO_ErrorGetCode() << " " << BASS_ASIO_ErrorGetReason();
  // Opened again only once the earlier close had returned.
  EXPECT_EQ(script->closed.load(), 1);
  // Two opens against one finished close: the second Init really opened the driver again.
  EXPECT_EQ(script->opened.load(), 2);
  EXPECT_TRUE(BASS_ASIO_Free());
}

TEST_F(HostSetup, ErrorCodesAreKeptPerThread) {
  useOneDevice();
  EXPECT_FALSE(BASS_ASIO_Free());
  // Starts as a value that is no expected result, so the OK found later must have been written by
  // the thread.
  DWORD otherThreadCode = 1234;
  std::thread([&] {
    BASS_ASIO_DEVICEINFO info{};
    BASS_ASIO_GetDeviceInfo(0, &info);
    otherThreadCode = BASS_ASIO_ErrorGetCode();
  }).join();
  EXPECT_EQ(otherThreadCode, DWORD(BASS_ASIO_OK));
  // The other thread's successful call has not cleared this thread's earlier failure.
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_INIT));
}

}  // namespace
}  // namespace quorvel::bassasio::testing
