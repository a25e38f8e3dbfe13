// What a push stream carries, fixed when it is created.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BASS.h"

namespace quorvel::bass {

inline constexpr DWORD kMaxChannels = 32;
inline constexpr DWORD kMaxSampleRate = 768000;
inline constexpr DWORD kKnownStreamFlags =
    BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE;

struct StreamFormat {
  DWORD freq = 0;
  DWORD chans = 0;
  DWORD flags = 0;

  std::size_t sampleBytes() const noexcept {
    return (flags & BASS_SAMPLE_FLOAT) ? 4 : 2;
  }
  std::size_t frameBytes() const noexcept { return chans * sampleBytes(); }
};

// The queue holds at least half a second and at least two of the longest
// blocks a device cycle can hand over (at a low rate one cycle can be far
// longer than half a second), rounded up to a power of two so the ring can
// wrap by masking.
std::size_t queueCapacityFor(const StreamFormat& format) noexcept;

}  // namespace quorvel::bass
