#include "MonoToPair.h"

#include <cstring>

namespace {
constexpr std::size_t kSampleBytes = sizeof(float);
}

// Frame k is written at floats 2k and 2k+1 after mono sample k (float
// frames + k) has been read. A later sample j > k sits at frames + j >=
// frames + k + 1 > 2k + 1, since k < frames: no sample is overwritten before
// its turn.
void spreadMonoOverPair(std::byte *pair, std::size_t frames,
                        std::size_t count) {
  const std::byte *mono = pair + frames * kSampleBytes;
  for (std::size_t k = 0; k < count; ++k) {
    float sample;
    std::memcpy(&sample, mono + k * kSampleBytes, kSampleBytes);
    std::byte *frame = pair + 2 * k * kSampleBytes;
    std::memcpy(frame, &sample, kSampleBytes);
    std::memcpy(frame + kSampleBytes, &sample, kSampleBytes);
  }
}
