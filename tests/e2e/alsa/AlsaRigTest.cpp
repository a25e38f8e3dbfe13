// The ALSA driver on real PCMs: the jack plug-in over a jackd of the test's
// own, looped back with a known delay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "AlsaDeviceFixture.h"
#include "StderrCapture.h"

namespace quorvel::testing {
namespace {

using quorvel::bassasio::Direction;
using namespace std::chrono_literals;

// Four seconds at 48 kHz, 192000 frames: more than six repeats of the 30000-frame loop signal, so
// a slip long after the start still shows.
constexpr std::size_t kCapacity = 48000 * 4;

bool waitFor(const auto &condition, std::chrono::milliseconds timeout = 20s) {
  return eventually(condition, timeout);
}

TEST(AlsaListing, NamedPcmsByTheirDescriptionInTheOrderNamedOpeningNone) {
  // No server runs: a listing that opened a jack PCM would make libjack
  // print, and take longer.
  setenv("JACK_DEFAULT_SERVER", "quorvel-alsa-listing-none", 1);
  StderrCapture stderrCapture;
  // One comma has a space after it and the others have none; both forms must yield the same plain
  // PCM names.
  quorvel::bassasio::DriverList devices =
      listAlsa("rig_hw_plug, rig_hw,rig_hw_noalign,rig_play,rig_rec");
  EXPECT_EQ(stderrCapture.text(), "");
  unsetenv("JACK_DEFAULT_SERVER");
  std::vector<std::string> names;
  for (const auto &device : devices) {
    names.push_back(device->name());
    EXPECT_EQ(device->typeId(), "alsa");
  }
  // The order is that of the list passed in, not alphabetical, and rig_hw_noalign is expected
  // under its bare PCM name where the others show a description.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "ALSA: Quorvel rig: loop via plug",
                       "ALSA: Quorvel rig: loop pair 1-2",
                       "ALSA: rig_hw_noalign",
                       "ALSA: Quorvel rig: output",
                       "ALSA: Quorvel rig: input",
                   }));
}

TEST(AlsaListing, NothingNamedListsNoPcm) { EXPECT_TRUE(listAlsa("").empty()); }

TEST(AlsaNoServer, OpenFailsWithTheErrorAndPrintsNothing) {
  setenv("JACK_DEFAULT_SERVER", "quorvel-alsa-no-server", 1);
  auto device = alsaDevice("rig_hw");
  ASSERT_NE(device, nullptr);
  // Starts once the device object exists, so it takes in only what open() causes to be printed.
  StderrCapture stderrCapture;
  EXPECT_FALSE(device->open());
  // What the host shows for it: the PCM's server is not there (ENOENT).
  EXPECT_STREQ(device->openFailure(), "no such device");
  EXPECT_EQ(stderrCapture.text(), "");
  unsetenv("JACK_DEFAULT_SERVER");
}

// Each test gets a rig of its own, with the default server period of 256 frames. If the rig is not
// ready, SetUp() fails and the test body does not run. Devices are locals of the test bodies, so
// they are destroyed before the rig and its server.
class AlsaRigTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.ready()); }
  AlsaRig rig;
};

TEST_F(AlsaRigTest, FiguresFollowTheDeviceConstraints) {
  auto device = alsaDevice("rig_hw4");
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->open());
  EXPECT_EQ(device->channelCount(Direction::input), 4);
  EXPECT_EQ(device->channelCount(Direction::output), 4);
  EXPECT_EQ(device->channelName(Direction::input, 0), "Capture 1");
  // Indexes count from 0 and names from 1, so the last of four outputs is index 3.
  EXPECT_EQ(device->channelName(Direction::output, 3), "Playback 4");
  EXPECT_EQ(device->sampleRate(), kRigRate);
  // The plug-in takes multiples of the server's period only.
  const quorvel::bassasio::BufferSizes sizes = device->bufferSizes();
  EXPECT_EQ(sizes.minimum, kRigPeriod);
  EXPECT_EQ(sizes.granularity, kRigPeriod);
  EXPECT_EQ(sizes.preferred, kRigPeriod);
  EXPECT_GE(sizes.maximum, 16 * kRigPeriod);
  // One buffer each way: 512 frames asked for are 512 in and 512 out, 1024 for the round trip
  // before the loop adds its own delay.
  EXPECT_EQ(device->latency(Direction::input, 512), 512);
  EXPECT_EQ(device->latency(Direction::output, 512), 512);
}

TEST_F(AlsaRigTest, UnalignedPcmOffersEverySizeFromSixteen) {
  auto device = alsaDevice("rig_hw_noalign");
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->open());
  const quorvel::bassasio::BufferSizes sizes = device->bufferSizes();
  EXPECT_EQ(sizes.minimum, 16);
  EXPECT_EQ(sizes.granularity, 1);
}

TEST_F(AlsaRigTest, OneDirectionPcmsHaveNoChannelsTheOtherWay) {
  auto playing = alsaDevice("rig_play");
  auto recording = alsaDevice("rig_rec");
  ASSERT_TRUE(playing && recording);
  ASSERT_TRUE(playing->open());
  ASSERT_TRUE(recording->open());
  EXPECT_EQ(playing->channelCount(Direction::input), 0);
  EXPECT_EQ(playing->channelCount(Direction::output), 2);
  EXPECT_EQ(recording->channelCount(Direction::input), 2);
  EXPECT_EQ(recording->channelCount(Direction::output), 0);
  // Each direction alone paces its own cycles.
  for (quorvel::bassasio::Driver *device : {playing.get(), recording.get()}) {
    // Zero channels, because each of these PCMs lacks one direction: the recorder then touches no
    // input or output buffer and only counts cycles and their frames.
    LoopRecorder recorder(0, kCapacity);
    AllChannels channels(*device);
    ASSERT_TRUE(device->start(channels.request(kRigPeriod), recorder));
    // Twenty periods of 256 frames are about 107 ms of sound, so this shows that cycles keep
    // coming, not just that a first one ran.
    EXPECT_TRUE(waitFor([&] { return recorder.cycles() >= 20; }))
        << device->name();
    EXPECT_EQ(recorder.lastCycleFrames(), kRigPeriod);
    // The recorder and channels end with this pass of the loop, so the device must stop calling
    // the recorder before then.
    device->stop();
  }
}

// One start of the loop: a PCM, the settings applied before opening, the
// period asked for.
struct LoopCase {
  const char *pcm;
  const char *format;  // setting value
  const char *access;
  // Passed to start(), and the size each cycle is then expected to have.
  int frames;
  // Period of the jackd started for this case; frames is equal to it or a multiple, as 1024 is
  // four times 256.
  int serverPeriod;
  // What the driver must report while running; for "auto" this pins down the choice it made.
  const char *formatInUse;
  const char *accessInUse;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LoopCase; without it a failing case is shown as raw bytes.
void PrintTo(const LoopCase &c, std::ostream *os) {
  *os << c.pcm << " " << c.format << " " << c.access << " " << c.frames;
}

// Not built on AlsaRigTest, whose rig has a fixed server period: here the period comes from the
// parameter, so the test body makes the rig.
class AlsaLoopTest : public ::testing::TestWithParam<LoopCase> {};

// An unknown id gives a text that no expected value equals, so a renamed setting fails the
// comparison with a readable message.
std::string figure(const quorvel::bassasio::Driver &device,
                   const std::string &id) {
  for (const quorvel::bassasio::Setting &setting : device.settings())
    if (setting.id == id) return setting.value;
  return "(no such setting)";
}

TEST_P(AlsaLoopTest, EveryFrameReturnsAfterTheReportedLatencyPlusTheLoop) {
  const LoopCase c = GetParam();
  AlsaRig rig(c.serverPeriod);
  ASSERT_TRUE(rig.ready());
  auto device = alsaDevice(c.pcm);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(
      appliedNow(*device, {{"format", c.format}, {"access", c.access}}));
  ASSERT_TRUE(device->open());
  quorvel::bassasio::testing::RecordedEvents events;
  // Attached before start(), so that an xrun in the very first cycles is counted too and the exact
  // check below is not applied to a disturbed run.
  device->attach(events);
  LoopRecorder recorder(2, kCapacity);
  AllChannels channels(*device);
  ASSERT_TRUE(device->start(channels.request(c.frames), recorder));
  ASSERT_TRUE(waitFor([&] { return recorder.recorded() >= kCapacity; }));
  const long reported = reportedRoundTrip(*device, c.frames);
  EXPECT_EQ(figure(*device, "format-in-use"), c.formatInUse);
  EXPECT_EQ(figure(*device, "access-in-use"), c.accessInUse);
  device->stop();
  EXPECT_EQ(recorder.lastCycleFrames(), c.frames);
  // A loaded machine may miss a server cycle; only a clean run must match.
  if (events.xrunCount.load() == 0 && !events.lost()) {
    // With 512 frames reported, the first frame played must come back at recorded frame 549.
    // roundTrip() gives -1 for silence or for a single wrong sample, so this equality also covers
    // every frame after the first.
    EXPECT_EQ(recorder.roundTrip(), reported + kLoopDelay);
  } else {
    GTEST_SKIP() << "the server missed a cycle: " << events.xrunCount.load()
                 << " xruns, lost " << events.lost();
  }
}

// rig_hw takes FLOAT_LE only, so "auto" has to end there. The plug cases force each integer layout
// in turn, S24_LE being 24 bits in four bytes and S24_3LE the same packed into three, each of
// which needs its own conversion.
INSTANTIATE_TEST_SUITE_P(
    FormatsAndAccess, AlsaLoopTest,
    ::testing::Values(LoopCase{"rig_hw", "auto", "auto", 256, 256, "FLOAT_LE",
                               "mmap, started together"},
                      LoopCase{"rig_hw", "auto", "rw", 256, 256, "FLOAT_LE",
                               "read/write, started together"},
                      LoopCase{"rig_hw", "auto", "auto", 1024, 256, "FLOAT_LE",
                               "mmap, started together"},
                      LoopCase{"rig_hw_noalign", "auto", "rw", 64, 64,
                               "FLOAT_LE", "read/write, started together"},
                      LoopCase{"rig_hw_plug", "FLOAT_LE", "rw", 256, 256,
                               "FLOAT_LE", "read/write, started together"},
                      LoopCase{"rig_hw_plug", "S32_LE", "rw", 256, 256,
                               "S32_LE", "read/write, started together"},
                      LoopCase{"rig_hw_plug", "S24_LE", "mmap", 256, 256,
                               "S24_LE", "mmap, started together"},
                      LoopCase{"rig_hw_plug", "S24_3LE", "rw", 256, 256,
                               "S24_3LE", "read/write, started together"},
                      LoopCase{"rig_hw_plug", "S16_LE", "mmap", 256, 256,
                               "S16_LE", "mmap, started together"},
                      LoopCase{"rig_hw_plug", "S16_LE", "rw", 512, 256,
                               "S16_LE", "read/write, started together"}));

TEST_F(AlsaRigTest, AStalledCycleIsAnXrunRecoveredWithBothStreamsAligned) {
  auto device = alsaDevice("rig_hw");
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->open());
  quorvel::bassasio::testing::RecordedEvents events;
  device->attach(events);
  LoopRecorder recorder(2, kCapacity);
  AllChannels channels(*device);
  ASSERT_TRUE(device->start(channels.request(kRigPeriod), recorder));
  ASSERT_TRUE(waitFor([&] { return recorder.cycles() >= 20; }));
  // Sleeps inside one cycle call for 9600 frames' worth of time, over 37 periods of 256, after 20
  // cycles have shown the stream to be running normally.
  recorder.stallNextCycle(200ms);
  ASSERT_TRUE(waitFor([&] { return events.xrunCount.load() >= 1; }));
  // The recorder's count runs on across the restart, so this marks where the frames of the new run
  // can be looked for.
  const std::size_t afterXrun = recorder.recorded();
  ASSERT_TRUE(waitFor([&] { return recorder.recorded() >= kCapacity; }));
  // A stall must end in recovery, not in the device being given up.
  EXPECT_FALSE(events.lost());
  EXPECT_EQ(figure(*device, "xruns"), std::to_string(events.xrunCount.load()));
  const long reported = reportedRoundTrip(*device, kRigPeriod);
  device->stop();
  // After the restart the first sound back is the signal played after it,
  // one loop-and-latency later: aligned as at the first start.
  const unsigned xrunsSeen = events.xrunCount.load();
  // The loaded machine may add xruns of its own, each a restart.
  if (xrunsSeen != 1) GTEST_SKIP() << xrunsSeen << " xruns";
  // Begins 512 frames past the mark, leaving out what was captured around the restart. From there
  // roundTrip() skips silence and needs every later frame to match at one delay, so streams
  // restarted out of step would give another number.
  EXPECT_EQ(recorder.roundTrip(afterXrun + 2 * kRigPeriod),
            reported + kLoopDelay);
}

TEST_F(AlsaRigTest, AServerKilledMidRelayIsALostDeviceWithinASecond) {
  auto device = alsaDevice("rig_hw");
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->open());
  quorvel::bassasio::testing::RecordedEvents events;
  device->attach(events);
  LoopRecorder recorder(2, kCapacity);
  AllChannels channels(*device);
  ASSERT_TRUE(device->start(channels.request(kRigPeriod), recorder));
  ASSERT_TRUE(waitFor([&] { return recorder.cycles() >= 20; }));
  rig.dropLoop();
  StderrCapture stderrCapture;
  // kill() waits for the other tests' servers to settle first, then until
  // the server is gone: the device is lost within a second of its return.
  rig.server().kill();
  const auto killed = std::chrono::steady_clock::now();
  // The wait is longer than the second allowed, so a late loss fails below on the measured time
  // instead of on a timeout here.
  ASSERT_TRUE(waitFor([&] { return events.lost(); }, 5s));
  EXPECT_EQ(stderrCapture.text(), "") << "libjack or alsa-lib printed";
  EXPECT_LT(events.lostAt() - killed, 1s);
  const long cycles = recorder.cycles();
  // About 18 periods of 256 frames, enough for a cycle thread that was still running to show in
  // the count.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(recorder.cycles(), cycles) << "cycles after the device was lost";
  // Both calls must also return on a device already lost, and they come while the recorder and
  // channels are still alive.
  device->stop();
  device->close();
}

}  // namespace
}  // namespace quorvel::testing
