// What the virtual device reports about itself: the figures the latency
// report and the device lists show.
#include <gtest/gtest.h>

#include <string>

#include "VirtualDevice.h"

namespace quorvel::bassasio {
namespace {

namespace vd = virtual_device;

// Checks the figures an opened device gives without any stream being started: name, rate, buffer
// sizes, latencies, channel counts and channel names. Each test makes and opens its own device, so
// no setting carries over from one to another. The rate cases apply a sample rate first and then
// read back the rate and the names that depend on it.
TEST(VirtualDeviceFigures, ReportsItsNameRateAndBufferSizes) {
  const auto device = makeVirtualDevice();
  ASSERT_TRUE(device->open());
  EXPECT_EQ(device->name(), "Quorvel Virtual Device");
  EXPECT_EQ(device->sampleRate(), 48000.0);
  const BufferSizes sizes = device->bufferSizes();
  EXPECT_EQ(sizes.minimum, 32);
  EXPECT_EQ(sizes.maximum, 2048);
  EXPECT_EQ(sizes.preferred, 256);
  EXPECT_EQ(sizes.granularity, -1);
}

TEST(VirtualDeviceFigures, LatencyIsOneBufferInAndTwoOut) {
  const auto device = makeVirtualDevice();
  device->open();
  // The list includes both ends of the allowed range, 32 and 2048, so the latency has to scale
  // with the size asked about and not with the preferred one.
  for (int frames : {32, 64, 256, 2048}) {
    SCOPED_TRACE(frames);
    EXPECT_EQ(device->latency(Direction::input, frames), frames);
    EXPECT_EQ(device->latency(Direction::output, frames), 2 * frames);
    EXPECT_EQ(vd::roundTripFrames(frames), 3 * frames);
  }
  // At the preferred size: 256 + 512 frames, 16 ms in all.
  const double totalMs = (device->latency(Direction::input, 256) +
                          device->latency(Direction::output, 256)) /
                         device->sampleRate() * 1000.0;
  EXPECT_DOUBLE_EQ(totalMs, 16.0);
}

// One expected name at one channel index, counted from 0 separately for inputs and outputs.
struct ChannelCase {
  Direction direction;
  int channel;
  const char *name;
};

class VirtualDeviceChannels : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(VirtualDeviceChannels, HasItsNameInItsPlace) {
  const ChannelCase c = GetParam();
  const auto device = makeVirtualDevice();
  device->open();
  const std::string name = device->channelName(c.direction, c.channel);
  EXPECT_EQ(name, c.name);
  EXPECT_LE(name.size(), 32u);
}

// Without a name generator the cases are numbered from 0. As they are listed in channel order, the
// number of a failing case is also its channel.
INSTANTIATE_TEST_SUITE_P(
    Inputs, VirtualDeviceChannels,
    ::testing::Values(ChannelCase{Direction::input, 0, "Tone 750 Hz -20 dBFS"},
                      ChannelCase{Direction::input, 1, "Tone 750 Hz -12 dBFS"},
                      ChannelCase{Direction::input, 2, "Noise -30 dBFS"},
                      ChannelCase{Direction::input, 3, "Silence"},
                      ChannelCase{Direction::input, 4, "Loopback Out 1"},
                      ChannelCase{Direction::input, 5, "Loopback Out 2"}));
// The prefix must differ from the one above, because both suites instantiate the same fixture.
INSTANTIATE_TEST_SUITE_P(
    Outputs, VirtualDeviceChannels,
    ::testing::Values(ChannelCase{Direction::output, 0, "Out 1"},
                      ChannelCase{Direction::output, 1, "Out 2"},
                      ChannelCase{Direction::output, 2, "Out 3"},
                      ChannelCase{Direction::output, 3, "Out 4"}));

TEST(VirtualDeviceFigures, HasSixInputsAndFourOutputs) {
  const auto device = makeVirtualDevice();
  device->open();
  EXPECT_EQ(device->channelCount(Direction::input), 6);
  EXPECT_EQ(device->channelCount(Direction::output), 4);
}

// `rate` serves three times: as the setting's text, as the expected number and as the test's name,
// so it must stay plain digits.
struct RateCase {
  const char *rate;
  const char *quietTone;
  const char *loudTone;
};

class VirtualDeviceRates : public ::testing::TestWithParam<RateCase> {};

// The tones run at a 64th of the rate, and their names say so.
TEST_P(VirtualDeviceRates, NameTheTonesForTheirFrequency) {
  const RateCase c = GetParam();
  VirtualDevice device(VirtualPacing::manual);
  device.open();
  // No stream is running here, and the result must be `now`: the rate and names read next have to
  // be the new ones without another `open`.
  ASSERT_EQ(device.applySetting("sample-rate", c.rate), SettingApplied::now);
  EXPECT_EQ(device.sampleRate(), std::stod(c.rate));
  EXPECT_EQ(device.channelName(Direction::input, vd::kQuietToneInput),
            c.quietTone);
  EXPECT_EQ(device.channelName(Direction::input, vd::kLoudToneInput),
            c.loudTone);
  for (int channel = 0; channel < vd::kInputCount; ++channel)
    EXPECT_LE(device.channelName(Direction::input, channel).size(), 32u);
  // The noise has no frequency, so its name must stay the same at every rate.
  EXPECT_EQ(device.channelName(Direction::input, vd::kNoiseInput),
            "Noise -30 dBFS");
}

// The names need all decimals but no trailing zeros: 44100 / 64 is 689.0625 and 88200 / 64 is
// 1378.125, while 48000 / 64 is written as 750.
INSTANTIATE_TEST_SUITE_P(
    Rates, VirtualDeviceRates,
    ::testing::Values(
        RateCase{"44100", "Tone 689.0625 Hz -20 dBFS",
                 "Tone 689.0625 Hz -12 dBFS"},
        RateCase{"48000", "Tone 750 Hz -20 dBFS", "Tone 750 Hz -12 dBFS"},
        RateCase{"88200", "Tone 1378.125 Hz -20 dBFS",
                 "Tone 1378.125 Hz -12 dBFS"},
        RateCase{"96000", "Tone 1500 Hz -20 dBFS", "Tone 1500 Hz -12 dBFS"},
        RateCase{"192000", "Tone 3000 Hz -20 dBFS", "Tone 3000 Hz -12 dBFS"}),
    [](const auto &info) { return std::string(info.param.rate); });

}  // namespace
}  // namespace quorvel::bassasio
