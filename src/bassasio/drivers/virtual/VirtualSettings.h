// The virtual device's settings: what a round-trip meter needs to be tested
// against (rate, buffer size, an unreported loopback delay, polarity, a
// noise floor, dropouts) and what a quality measurement needs (a low-pass,
// a distortion, crosstalk between the two loopbacks), described and checked
// here. The stream's rate and
// preferred size are taken at start; the loopback controls are atomics the
// cycle loads at its start, so they apply at once, between two cycles.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "Driver.h"
#include "VirtualFigures.h"

namespace quorvel::bassasio::virtual_device {

// Stored by control calls, loaded by the cycle.
struct LoopbackControls {
  std::atomic<int> extraDelaySteps{0};  // hundredths of a frame
  std::atomic<bool> inverted{false};
  std::atomic<float> noiseGain{0.0f};  // RMS of the added noise; 0 is off
  std::atomic<int> skipEvery{0};       // skip cycles k * N; 0 never
  // The impairments of LoopImpairment.h.
  std::atomic<double> lowPassHz{0.0};
  std::atomic<double> square{0.0};
  std::atomic<double> cube{0.0};
  std::atomic<double> crosstalkGain{0.0};
};

// What a start takes.
struct ChosenStream {
  int sampleRate = kDefaultSampleRate;
  int preferredFrames = kDefaultPreferredFrames;
};

namespace setting_id {
inline constexpr const char *kSampleRate = "sample-rate";
inline constexpr const char *kPreferredBuffer = "preferred-buffer";
inline constexpr const char *kLoopbackDelay = "loopback-delay";
inline constexpr const char *kLoopbackPolarity = "loopback-polarity";
inline constexpr const char *kLoopbackNoise = "loopback-noise";
inline constexpr const char *kSkipCycleEvery = "test-skip-cycle-every";
inline constexpr const char *kLoopbackLowPass = "loopback-lowpass";
inline constexpr const char *kLoopbackSquare = "loopback-distortion-a2";
inline constexpr const char *kLoopbackCube = "loopback-distortion-a3";
inline constexpr const char *kLoopbackCrosstalk = "loopback-crosstalk";
inline constexpr const char *kInputLatency = "input-latency";
inline constexpr const char *kOutputLatency = "output-latency";
}  // namespace setting_id

// The impairments' ranges.
inline constexpr double kMaximumLowPassHz = 100000.0;
inline constexpr double kMaximumDistortion = 1.0;
inline constexpr double kDistortionStep = 1e-6;

// The longest dropout period the test hook takes.
inline constexpr int kMaximumSkipEvery = 1'000'000;

class VirtualSettings {
 public:
  std::vector<Setting> describe() const;

  // `started`: whether a stream runs, so that a stream setting waits for
  // the next start.
  SettingApplied apply(const std::string &id, const std::string &value,
                       bool started);

  // The rate and preferred size the next start takes.
  const ChosenStream &chosen() const { return chosen_; }
  LoopbackControls &controls() { return controls_; }

 private:
  ChosenStream chosen_;
  int noiseChoice_ = 0;
  double crosstalkDb_ = -200.0;
  LoopbackControls controls_;
};

}  // namespace quorvel::bassasio::virtual_device
