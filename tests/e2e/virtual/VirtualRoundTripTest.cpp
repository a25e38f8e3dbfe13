// The round-trip meter against the virtual device: with an unreported
// extra loopback delay, inverted polarity or a noise floor set, the meter
// finds the reported round trip plus exactly that delay. Both pieces are
// the real ones; the device is paced by hand so the run takes no time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "RoundTripProbe.h"
#include "VirtualDevice.h"

namespace {

namespace vd = quorvel::bassasio::virtual_device;
using quorvel::measure::Polarity;
using quorvel::measure::RoundTripProbe;
using quorvel::measure::RoundTripResult;
using quorvel::measure::RoundTripStatus;

// Plays the probe's signal on output 0 and listens on its loopback input.
class MeterHandler final : public quorvel::bassasio::CycleHandler {
 public:
  void processCycle(int frames, const float *const *inputs,
                    float *const *outputs) noexcept override {
    probe.generate(outputs[vd::kOut1], std::size_t(frames));
    for (int c = vd::kOut2; c < vd::kOutputCount; ++c)
      if (outputs[c] != nullptr) std::fill_n(outputs[c], frames, 0.0f);
    probe.analyse(inputs[vd::kLoopbackOut1Input], std::size_t(frames));
  }

  RoundTripProbe probe;
};

struct MeterCase {
  const char *name;
  const char *extraDelay;
  double extraFrames;
  const char *polarity;
  const char *noise;
  double tolerance;  // frames
};

class VirtualRoundTrip : public ::testing::TestWithParam<MeterCase> {};

TEST_P(VirtualRoundTrip, TheMeterFindsTheUnreportedDelay) {
  const MeterCase c = GetParam();
  constexpr int kFrames = 256;
  quorvel::bassasio::VirtualDevice device(
      quorvel::bassasio::VirtualPacing::manual);
  ASSERT_TRUE(device.open());
  ASSERT_EQ(device.applySetting("loopback-delay", c.extraDelay),
            quorvel::bassasio::SettingApplied::now);
  ASSERT_EQ(device.applySetting("loopback-polarity", c.polarity),
            quorvel::bassasio::SettingApplied::now);
  ASSERT_EQ(device.applySetting("loopback-noise", c.noise),
            quorvel::bassasio::SettingApplied::now);

  MeterHandler handler;
  ASSERT_TRUE(handler.probe.prepare(device.sampleRate()));
  bool inputs[vd::kInputCount] = {};
  bool outputs[vd::kOutputCount] = {};
  inputs[vd::kLoopbackOut1Input] = true;
  outputs[vd::kOut1] = true;
  ASSERT_TRUE(device.start({kFrames, inputs, outputs}, handler));

  // Three seconds at most, reading the figure once a second's worth.
  RoundTripResult result;
  for (int second = 0; second < 3 && result.status != RoundTripStatus::ok;
       ++second) {
    ASSERT_EQ(device.runCycles(48000 / kFrames), 48000 / kFrames);
    result = handler.probe.result();
  }
  device.stop();

  ASSERT_EQ(result.status, RoundTripStatus::ok) << toString(result.status);
  ASSERT_TRUE(result.hasFigure);
  const double reported =
      device.latency(quorvel::bassasio::Direction::input, kFrames) +
      device.latency(quorvel::bassasio::Direction::output, kFrames);
  EXPECT_NEAR(result.frames, reported + c.extraFrames, c.tolerance);
  EXPECT_EQ(result.polarity, std::string(c.polarity) == "inverted"
                                 ? Polarity::inverted
                                 : Polarity::upright);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, VirtualRoundTrip,
    ::testing::Values(
        MeterCase{"Reported", "0", 0.0, "normal", "off", 0.001},
        MeterCase{"Fraction", "12.37", 12.37, "normal", "off", 0.001},
        MeterCase{"HalfFrame", "1000.5", 1000.5, "normal", "off", 0.001},
        MeterCase{"Longest", "2000", 2000.0, "normal", "off", 0.001},
        MeterCase{"Inverted", "12.37", 12.37, "inverted", "off", 0.001},
        MeterCase{"NoiseFloor", "12.37", 12.37, "normal", "-60 dBFS", 0.01}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
