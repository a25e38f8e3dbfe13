// What the virtual device reports about itself: the figures the latency
// report and the device lists show.
#include <gtest/gtest.h>

#include "VirtualDevice.h"

namespace asio {
namespace {

namespace vd = virtual_device;

TEST(VirtualDeviceFigures, ReportsItsNameRateAndBufferSizes) {
  const auto device = makeVirtualDevice();
  ASSERT_TRUE(device->open());
  EXPECT_EQ(device->name(), "Quorvel Virtual Device");
  EXPECT_EQ(device->sampleRate(), 48000.0);
  const BufferSizes sizes = device->bufferSizes();
  EXPECT_EQ(sizes.minimum, 64);
  EXPECT_EQ(sizes.maximum, 2048);
  EXPECT_EQ(sizes.preferred, 256);
  EXPECT_EQ(sizes.granularity, -1);
}

TEST(VirtualDeviceFigures, LatencyIsOneBufferInAndTwoOut) {
  const auto device = makeVirtualDevice();
  device->open();
  for (int frames : {64, 256, 2048}) {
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

INSTANTIATE_TEST_SUITE_P(
    Inputs, VirtualDeviceChannels,
    ::testing::Values(ChannelCase{Direction::input, 0, "Tone 750 Hz -20 dBFS"},
                      ChannelCase{Direction::input, 1, "Tone 750 Hz -12 dBFS"},
                      ChannelCase{Direction::input, 2, "Noise -30 dBFS"},
                      ChannelCase{Direction::input, 3, "Silence"},
                      ChannelCase{Direction::input, 4, "Loopback Out 1"},
                      ChannelCase{Direction::input, 5, "Loopback Out 2"}));
INSTANTIATE_TEST_SUITE_P(
    Outputs, VirtualDeviceChannels,
    ::testing::Values(ChannelCase{Direction::output, 0, "Out 1"},
                      ChannelCase{Direction::output, 1, "Out 2"},
                      ChannelCase{Direction::output, 2, "Out 3"},
                      ChannelCase{Direction::output, 3, "Out 4"}));

TEST(VirtualDeviceFigures, HasSixInputsAndFourOutputsAndNothingBeyond) {
  const auto device = makeVirtualDevice();
  device->open();
  EXPECT_EQ(device->channelCount(Direction::input), 6);
  EXPECT_EQ(device->channelCount(Direction::output), 4);
  for (Direction d : {Direction::input, Direction::output}) {
    for (int channel : {-1, device->channelCount(d), 1000}) {
      SCOPED_TRACE(channel);
      EXPECT_EQ(device->channelName(d, channel), "");
    }
  }
}

}  // namespace
}  // namespace asio
