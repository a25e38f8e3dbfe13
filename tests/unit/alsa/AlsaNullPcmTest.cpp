// The driver's open, negotiation and cycle against alsa-lib's null PCM,
// which takes any format, rate and channel count and runs unpaced.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "AlsaDevice.h"
#include "AlsaDriver.h"
#include "AlsaStream.h"

namespace quorvel::bassasio::alsa {
namespace {

// Records what the driver passed to the latest cycle. The test thread reads the fields while
// cycles are still running, hence the atomics.
class CountingHandler final : public CycleHandler {
 public:
  void processCycle(int frames, const float *const *inputs,
                    float *const *outputs) noexcept override {
    lastFrames = frames;
    // Expects channel 0 on and channel 1 off, where a channel that is off arrives as a null
    // pointer. Each cycle overwrites the flag, so it speaks for the last cycle alone.
    inputSeen = inputs[0] != nullptr && inputs[1] == nullptr;
    // Writing the last frame touches the far end of the buffer, so one shorter than `frames` can
    // show up under a memory checker.
    if (outputs[0] != nullptr) outputs[0][frames - 1] = 0.5f;
    outputNull = outputs[1] == nullptr;
    // Counted last, so a reader that sees the new count also sees what this cycle stored above.
    cycles.fetch_add(1);
  }
  std::atomic<long> cycles{0};
  std::atomic<int> lastFrames{0};
  std::atomic<bool> inputSeen{false}, outputNull{false};
};

// Limits discovery to one PCM by way of the environment, and clears the variable again before
// returning so that it can't leak into later tests. Gives null unless exactly one device was
// found; callers must check before use.
std::unique_ptr<Driver> listedDevice(const char *pcm) {
  setenv("QUORVEL_ALSA_PCMS", pcm, 1);
  DriverList devices = discoverAlsaDevices();
  unsetenv("QUORVEL_ALSA_PCMS");
  if (devices.size() != 1) return nullptr;
  return std::move(devices[0]);
}

std::unique_ptr<Driver> nullDevice() { return listedDevice("null"); }

// An unknown id gives a text that matches no format name, so the comparison in the test fails with
// a readable message.
std::string valueOf(const Driver &device, const std::string &id) {
  for (const Setting &s : device.settings())
    if (s.id == id) return s.value;
  return "(none)";
}

TEST(AlsaNullStream, TakesEveryFormatAndTheOneAskedFor) {
  AlsaStream stream;
  ASSERT_EQ(stream.open("null", Direction::output), 0);
  EXPECT_EQ(stream.channels(), 2);
  for (HardwareFormat format : kFormatPreference)
    EXPECT_TRUE(stream.acceptsFormat(format)) << hardwareFormatName(format);
  // Asks for three periods of 128 frames, so the buffer must come out at 3 * 128 = 384 frames. The
  // rate is the one the opened stream reports, which is why open must come first.
  StreamSetup setup{
      HardwareFormat::s24packed, Access::readWrite, stream.rate(), 2, 128, 3};
  ASSERT_TRUE(stream.configure(setup));
  const StreamConfig &config = stream.config();
  EXPECT_EQ(config.format, HardwareFormat::s24packed);
  EXPECT_FALSE(config.mmap);
  EXPECT_EQ(config.period, 128);
  EXPECT_EQ(config.periods, 3);
  EXPECT_EQ(config.bufferFrames, 384);
}

TEST(AlsaNullStream, AMissingPcmIsAnError) {
  AlsaStream stream;
  EXPECT_LT(stream.open("quorvel_no_such_pcm", Direction::input), 0);
  EXPECT_FALSE(stream.isOpen());
}

TEST(AlsaNullDevice, RunsCyclesOfTheSizeAskedWithTheChannelsAskedFor) {
  auto device = nullDevice();
  ASSERT_NE(device, nullptr);
  // Shown by the description alsa-lib's configuration gives it.
  EXPECT_EQ(device->name(),
            "ALSA: Discard all samples (playback) or generate zero samples "
            "(capture)");
  ASSERT_TRUE(device->open());
  ASSERT_EQ(device->channelCount(Direction::input), 2);
  ASSERT_EQ(device->channelCount(Direction::output), 2);
  const BufferSizes sizes = device->bufferSizes();
  EXPECT_EQ(sizes.preferred, 256);
  // One channel on and one off in each direction, the pattern that CountingHandler checks for.
  const bool inputs[] = {true, false}, outputs[] = {true, false};
  CountingHandler handler;
  // 192 differs from the preferred 256, so the check on lastFrames proves that the size asked for
  // was used, not the default.
  ASSERT_TRUE(device->start({192, inputs, outputs}, handler));
  // The deadline keeps a driver that delivers no cycles from hanging the test; the count check
  // below then fails instead.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (handler.cycles.load() < 50 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  device->stop();
  // Read only after stop(), because the count may still grow until then. The null PCM runs
  // unpaced, so a cycle thread left running would very likely raise the count during the 20 ms
  // sleep below.
  const long cycles = handler.cycles.load();
  EXPECT_GE(cycles, 50);
  EXPECT_EQ(handler.lastFrames.load(), 192);
  EXPECT_TRUE(handler.inputSeen.load());
  EXPECT_TRUE(handler.outputNull.load());
  EXPECT_EQ(valueOf(*device, "format-in-use"), "FLOAT_LE");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(handler.cycles.load(), cycles) << "a cycle after stop()";
}

TEST(AlsaNullDevice, SettingsAreCheckedAndTakeEffectAtTheNextStart) {
  auto device = nullDevice();
  ASSERT_NE(device, nullptr);
  // Values are checked while the device is still closed: an unknown format and a number with
  // trailing text are refused, not ignored or cut short.
  EXPECT_EQ(device->applySetting("format", "U8"), SettingApplied::refused);
  EXPECT_EQ(device->applySetting("periods", "4"), SettingApplied::refused);
  EXPECT_EQ(device->applySetting("period", "12x"), SettingApplied::refused);
  EXPECT_EQ(device->applySetting("hardware", "x"), SettingApplied::refused);
  EXPECT_EQ(device->applySetting("format", "S16_LE"), SettingApplied::now);
  EXPECT_EQ(device->applySetting("period", "512"), SettingApplied::now);
  ASSERT_TRUE(device->open());
  // The period set before open() becomes the preferred size, in place of the 256 seen without a
  // setting.
  EXPECT_EQ(device->bufferSizes().preferred, 512);
  EXPECT_EQ(device->applySetting("period", "100000"), SettingApplied::refused);
  const bool on[] = {true, true};
  CountingHandler handler;
  ASSERT_TRUE(device->start({512, on, on}, handler));
  EXPECT_EQ(valueOf(*device, "format-in-use"), "S16_LE");
  // While the stream runs, a new format is accepted but only stored: format-in-use stays S16_LE
  // until a stop and a new start bring in S32_LE.
  EXPECT_EQ(device->applySetting("format", "S32_LE"),
            SettingApplied::nextStart);
  EXPECT_EQ(valueOf(*device, "format-in-use"), "S16_LE");
  device->stop();
  ASSERT_TRUE(device->start({512, on, on}, handler));
  EXPECT_EQ(valueOf(*device, "format-in-use"), "S32_LE");
  device->stop();
  device->close();
}

}  // namespace
}  // namespace quorvel::bassasio::alsa
