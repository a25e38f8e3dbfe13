// What the virtual test device reports and carries. Tests of every layer
// rely on these figures, so they are fixed here once.
#pragma once

#include <array>
#include <bit>
#include <string_view>

#include "Driver.h"

namespace asio::virtual_device {

inline constexpr std::string_view kName = "Quorvel Virtual Device";
inline constexpr double kSampleRate = 48000.0;
inline constexpr BufferSizes kBufferSizes{64, 2048, 256, -1};

// Latency in whole buffers, as a sound card with one buffer of capture and
// two of playback.
inline constexpr int kInputLatencyBuffers = 1;
inline constexpr int kOutputLatencyBuffers = 2;

// 750 Hz has a period of exactly 64 samples at 48 kHz, so the level over
// any buffer of a multiple of 64 frames is exact.
inline constexpr double kToneFrequencyHz = 750.0;
inline constexpr double kQuietToneDbfs = -20.0;
inline constexpr double kLoudToneDbfs = -12.0;
inline constexpr double kNoiseDbfs = -30.0;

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

inline constexpr std::array<std::string_view, kInputCount> kInputNames{
    "Tone 750 Hz -20 dBFS", "Tone 750 Hz -12 dBFS", "Noise -30 dBFS", "Silence",
    "Loopback Out 1",       "Loopback Out 2"};

inline constexpr std::array<std::string_view, kOutputCount> kOutputNames{
    "Out 1", "Out 2", "Out 3", "Out 4"};

constexpr bool isSupportedBufferSize(int frames) {
  return frames >= kBufferSizes.minimum && frames <= kBufferSizes.maximum &&
         std::has_single_bit(unsigned(frames));
}

constexpr int latencyFrames(Direction direction, int frames) {
  const int buffers = direction == Direction::input ? kInputLatencyBuffers
                                                    : kOutputLatencyBuffers;
  return frames > 0 ? buffers * frames : 0;
}

// How long after it is played a sample comes back on a loopback input: the
// input plus the output latency the device reports.
constexpr int roundTripFrames(int frames) {
  return latencyFrames(Direction::input, frames) +
         latencyFrames(Direction::output, frames);
}

}  // namespace asio::virtual_device
