// What the virtual test device reports and carries. Tests of every layer
// rely on these figures, so they are fixed here once.
#pragma once

#include <array>
#include <bit>
#include <string>
#include <string_view>

#include "Driver.h"

namespace quorvel::bassasio::virtual_device {

inline constexpr std::string_view kName = "Quorvel Virtual Device";

inline constexpr std::array<int, 5> kSampleRates{44100, 48000, 88200, 96000,
                                                 192000};
inline constexpr int kDefaultSampleRate = 48000;

inline constexpr int kMinimumFrames = 32;
inline constexpr int kMaximumFrames = 2048;
inline constexpr int kDefaultPreferredFrames = 256;

constexpr BufferSizes bufferSizes(int preferredFrames) {
  return {kMinimumFrames, kMaximumFrames, preferredFrames, -1};
}

// Latency in whole buffers, as a sound card with one buffer of capture and
// two of playback.
inline constexpr int kInputLatencyBuffers = 1;
inline constexpr int kOutputLatencyBuffers = 2;

// The tones run at a 64th of the sample rate (750 Hz at 48 kHz): a period
// of exactly 64 samples at every rate, so the level over any buffer of a
// multiple of 64 frames is exact and the table is the same at every rate.
inline constexpr int kTonePeriodFrames = 64;
constexpr double toneFrequencyHz(double sampleRate) {
  return sampleRate / kTonePeriodFrames;
}
inline constexpr double kQuietToneDbfs = -20.0;
inline constexpr double kLoudToneDbfs = -12.0;
inline constexpr double kNoiseDbfs = -30.0;

// How far the loopback inputs may lag beyond the round trip the device
// reports, in steps of a hundredth of a frame.
inline constexpr int kMaximumExtraDelayFrames = 2000;
inline constexpr int kExtraDelayStepsPerFrame = 100;

enum InputChannel : int {
  kQuietToneInput,
  kLoudToneInput,
  kNoiseInput,
  kSilenceInput,
  kLoopbackOut1Input,  // returns output 0
  kLoopbackOut2Input,  // returns output 1
};
inline constexpr int kInputCount = 6;

enum OutputChannel : int { kOut1, kOut2, kOut3, kOut4 };
inline constexpr int kOutputCount = 4;

inline constexpr std::array<std::string_view, kOutputCount> kOutputNames{
    "Out 1", "Out 2", "Out 3", "Out 4"};

// Names say what the channels carry at that rate: "Tone 750 Hz -20 dBFS".
std::string inputName(int channel, int sampleRate);

constexpr bool isSupportedBufferSize(int frames) {
  return frames >= kMinimumFrames && frames <= kMaximumFrames &&
         std::has_single_bit(unsigned(frames));
}

constexpr int latencyFrames(Direction direction, int frames) {
  const int buffers = direction == Direction::input ? kInputLatencyBuffers
                                                    : kOutputLatencyBuffers;
  return frames > 0 ? buffers * frames : 0;
}

// How long after it is played a sample comes back on a loopback input, as
// far as the device reports: the input plus the output latency. The extra
// loopback delay setting comes on top, unreported.
constexpr int roundTripFrames(int frames) {
  return latencyFrames(Direction::input, frames) +
         latencyFrames(Direction::output, frames);
}

}  // namespace quorvel::bassasio::virtual_device
