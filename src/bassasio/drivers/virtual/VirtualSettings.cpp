/*
 * Converts the device's settings to text for display and checks text coming back. The rate and
 * preferred size go to chosen_, which a stream takes when it starts; the loopback settings go to
 * atomics in controls_, which a running cycle loads, so they need no restart. Choices must match a
 * listed text and numbers must fit the range and step that describe() gives, and a refused value
 * changes nothing. noiseChoice_ and crosstalkDb_ keep what was chosen, because the cycle's
 * controls hold only linear gains.
 */
#include "VirtualSettings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>

#include "LoopImpairment.h"
#include "SettingText.h"

namespace quorvel::bassasio::virtual_device {

namespace {

using drivers::choice;
using drivers::described;
using drivers::formatDecimal;
using drivers::number;

// The index is the value of the inverted flag: describe() picks the text by it and apply() stores
// whether it is 1.
constexpr std::array<const char *, 2> kPolarities{"normal", "inverted"};
// The noise floor's choices and their RMS (0 is off).
constexpr std::array<const char *, 6> kNoiseFloors{
    "off", "-80 dBFS", "-60 dBFS", "-40 dBFS", "-100 dBFS", "-120 dBFS"};
// Runs parallel to kNoiseFloors, so an entry must be added to both at the same index. The first
// figure is only a placeholder for off: taken as a level, 0 dBFS would mean a gain of 1.
constexpr std::array<double, 6> kNoiseFloorDbfs{0.0,   -80.0,  -60.0,
                                                -40.0, -100.0, -120.0};

// Keeps the order of kSampleRates, since apply() uses an index into this list to look up the rate
// there.
std::vector<std::string> rateChoices() {
  std::vector<std::string> choices;
  for (int rate : kSampleRates) choices.push_back(std::to_string(rate));
  return choices;
}

// Doubling from 32 to 2048 gives seven sizes, all powers of two as isSupportedBufferSize()
// demands.
std::vector<std::string> bufferChoices() {
  std::vector<std::string> choices;
  for (int frames = kMinimumFrames; frames <= kMaximumFrames; frames *= 2)
    choices.push_back(std::to_string(frames));
  return choices;
}

template <std::size_t N>
std::vector<std::string> textChoices(const std::array<const char *, N> &all) {
  return {all.begin(), all.end()};
}

// The index of `value` among `choices`, if it is one.
std::optional<std::size_t> choiceIndex(const std::vector<std::string> &choices,
                                       const std::string &value) {
  // Compares text, not numbers: "048000" is no match for "48000".
  const auto found = std::find(choices.begin(), choices.end(), value);
  if (found == choices.end()) return std::nullopt;
  return std::size_t(std::distance(choices.begin(), found));
}

// Uses the preferred size, not that of a running stream. For output at 256 frames and 48000 Hz: 2
// * 256 = 512 frames, about 10.667 ms.
std::string latencyFigure(Direction direction, const ChosenStream &config) {
  const int frames = latencyFrames(direction, config.preferredFrames);
  return std::to_string(frames) + " frames, " +
         formatDecimal(1000.0 * frames / config.sampleRate, 3) + " ms";
}

constexpr double kDelayStep = 1.0 / kExtraDelayStepsPerFrame;

}  // namespace

// The rate, preferred size and latencies come from chosen_, so during a stream they may already
// show what the next start will take.
std::vector<Setting> VirtualSettings::describe() const {
  using namespace setting_id;
  // 1250 steps are 12.5 frames; the two decimals printed below are enough to tell neighbouring
  // steps apart.
  const double delay =
      double(controls_.extraDelaySteps.load()) / kExtraDelayStepsPerFrame;
  return {
      choice(kSampleRate, "Sample rate (Hz)",
             std::to_string(chosen_.sampleRate), rateChoices()),
      choice(kPreferredBuffer, "Preferred buffer size (frames)",
             std::to_string(chosen_.preferredFrames), bufferChoices()),
      number(kLoopbackDelay, "Loopback extra delay, unreported (frames)",
             formatDecimal(delay, 2), 0.0, kMaximumExtraDelayFrames,
             kDelayStep),
      choice(kLoopbackPolarity, "Loopback polarity",
             kPolarities[controls_.inverted.load() ? 1 : 0],
             textChoices(kPolarities)),
      choice(kLoopbackNoise, "Loopback noise floor",
             kNoiseFloors[std::size_t(noiseChoice_)],
             textChoices(kNoiseFloors)),
      number(kSkipCycleEvery, "Test: skip a cycle every N cycles (0 = never)",
             std::to_string(controls_.skipEvery.load()), 0.0, kMaximumSkipEvery,
             1.0),
      number(kLoopbackLowPass, "Loopback low-pass, one pole (Hz, 0 = off)",
             formatDecimal(controls_.lowPassHz.load(), 1), 0.0,
             kMaximumLowPassHz, 0.1),
      number(kLoopbackSquare,
             "Loopback distortion a2 in y = x + a2 x^2 + a3 x^3",
             formatDecimal(controls_.square.load(), 6), -kMaximumDistortion,
             kMaximumDistortion, kDistortionStep),
      number(kLoopbackCube, "Loopback distortion a3 in y = x + a2 x^2 + a3 x^3",
             formatDecimal(controls_.cube.load(), 6), -kMaximumDistortion,
             kMaximumDistortion, kDistortionStep),
      number(kLoopbackCrosstalk,
             "Crosstalk between the two loopbacks (dB, -200 = off)",
             formatDecimal(crosstalkDb_, 1), kCrosstalkOffDb, 0.0, 0.1),
      described(kInputLatency, "Input latency at the preferred size",
                Setting::Kind::figure,
                latencyFigure(Direction::input, chosen_)),
      described(kOutputLatency, "Output latency at the preferred size",
                Setting::Kind::figure,
                latencyFigure(Direction::output, chosen_)),
  };
}

SettingApplied VirtualSettings::apply(const std::string &id,
                                      const std::string &value, bool started) {
  using namespace setting_id;
  // Applies to the rate and preferred size alone; every other accepted setting returns now, even
  // while started.
  const SettingApplied streamApplied =
      started ? SettingApplied::nextStart : SettingApplied::now;
  if (id == kSampleRate) {
    const auto index = choiceIndex(rateChoices(), value);
    if (!index) return SettingApplied::refused;
    chosen_.sampleRate = kSampleRates[*index];
    return streamApplied;
  }
  if (id == kPreferredBuffer) {
    if (!choiceIndex(bufferChoices(), value)) return SettingApplied::refused;
    // Cannot throw: the text has just been matched against the listed sizes.
    chosen_.preferredFrames = std::stoi(value);
    return streamApplied;
  }
  if (id == kLoopbackPolarity) {
    const auto index = choiceIndex(textChoices(kPolarities), value);
    if (!index) return SettingApplied::refused;
    controls_.inverted.store(*index == 1);
    return SettingApplied::now;
  }
  if (id == kLoopbackNoise) {
    const auto index = choiceIndex(textChoices(kNoiseFloors), value);
    if (!index) return SettingApplied::refused;
    // Kept for describe(), which shows the choice by its index rather than working back from the
    // gain.
    noiseChoice_ = int(*index);
    const double dbfs = kNoiseFloorDbfs[*index];
    // -60 dBFS becomes 10^(-60 / 20) = 0.001. Off has to be exactly zero, because the cycle adds
    // noise for any gain above it.
    controls_.noiseGain.store(*index == 0 ? 0.0f
                                          : float(std::pow(10.0, dbfs / 20.0)));
    return SettingApplied::now;
  }
  // Parsed only after the choice settings, whose texts need not be numbers. Every setting below
  // tests for an empty result before using it.
  const std::optional<double> number = drivers::parseDecimal(value);
  if (id == kLoopbackDelay) {
    if (!number ||
        !drivers::isOnScale(*number, 0.0, kMaximumExtraDelayFrames, kDelayStep))
      return SettingApplied::refused;
    // Rounded, not truncated: 0.29 * 100 comes out just under 29 in binary and would otherwise
    // lose a step. The largest value, 200000 steps, fits an int.
    controls_.extraDelaySteps.store(
        int(std::lround(*number * kExtraDelayStepsPerFrame)));
    return SettingApplied::now;
  }
  if (id == kLoopbackLowPass) {
    if (!number || !drivers::isOnScale(*number, 0.0, kMaximumLowPassHz, 0.1))
      return SettingApplied::refused;
    controls_.lowPassHz.store(*number);
    return SettingApplied::now;
  }
  // The two coefficients share one range and step, so one check serves both and the id only
  // selects which atomic is stored.
  if (id == kLoopbackSquare || id == kLoopbackCube) {
    if (!number || !drivers::isOnScale(*number, -kMaximumDistortion,
                                       kMaximumDistortion, kDistortionStep))
      return SettingApplied::refused;
    (id == kLoopbackSquare ? controls_.square : controls_.cube).store(*number);
    return SettingApplied::now;
  }
  if (id == kLoopbackCrosstalk) {
    if (!number || !drivers::isOnScale(*number, kCrosstalkOffDb, 0.0, 0.1))
      return SettingApplied::refused;
    // The decibel figure is for describe(); the cycle reads only the gain derived from it.
    crosstalkDb_ = *number;
    controls_.crosstalkGain.store(crosstalkGainOfDb(*number));
    return SettingApplied::now;
  }
  if (id == kSkipCycleEvery) {
    if (!number || !drivers::isOnScale(*number, 0.0, kMaximumSkipEvery, 1.0))
      return SettingApplied::refused;
    // 0 turns skipping off, while 1 skips every cycle except the first.
    controls_.skipEvery.store(int(std::lround(*number)));
    return SettingApplied::now;
  }
  // Unknown ids end here, and so do the two latency figures, which describe() lists but which
  // cannot be set.
  return SettingApplied::refused;
}

}  // namespace quorvel::bassasio::virtual_device
