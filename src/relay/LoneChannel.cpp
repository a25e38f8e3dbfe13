/*
 * Adapts mono samples to a stereo stream and back, in passes through a fixed stack buffer, so
 * neither direction allocates memory. Both functions count in frames, one per mono sample, and
 * convert to bytes only for the stream calls.
 */
#include "LoneChannel.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kSampleBytes = sizeof(float);
constexpr std::size_t kFrameBytes = 2 * kSampleBytes;
// Frames adapted per pass, on the audio thread's stack.
constexpr std::size_t kChunkFrames = 256;
constexpr DWORD kStreamError = 0xFFFFFFFFu;

}  // namespace

void putMonoAsStereo(HSTREAM stream, const std::byte *samples,
                     std::size_t count) {
  std::byte frames[kChunkFrames * kFrameBytes];
  for (std::size_t done = 0; done < count;) {
    // 600 samples go in passes of 256, 256 and 88.
    const std::size_t chunk = std::min(kChunkFrames, count - done);
    for (std::size_t k = 0; k < chunk; ++k) {
      const std::byte *sample = samples + (done + k) * kSampleBytes;
      std::memcpy(frames + k * kFrameBytes, sample, kSampleBytes);
      std::memcpy(frames + k * kFrameBytes + kSampleBytes, sample,
                  kSampleBytes);
    }
    BASS_StreamPutData(stream, frames, DWORD(chunk * kFrameBytes));
    done += chunk;
  }
}

std::size_t getLeftOfStereo(HSTREAM stream, std::byte *samples,
                            std::size_t count) {
  std::byte frames[kChunkFrames * kFrameBytes];
  std::size_t filled = 0;
  while (filled < count) {
    const std::size_t chunk = std::min(kChunkFrames, count - filled);
    const DWORD got =
        BASS_ChannelGetData(stream, frames, DWORD(chunk * kFrameBytes));
    // Tested before the division, since the error code would otherwise pass for a huge byte count.
    // Frames filled by earlier passes are still reported.
    if (got == kStreamError) return filled;
    const std::size_t whole = got / kFrameBytes;
    for (std::size_t k = 0; k < whole; ++k)
      std::memcpy(samples + (filled + k) * kSampleBytes,
                  frames + k * kFrameBytes, kSampleBytes);
    filled += whole;
    // Without this stop, a stream that keeps delivering nothing would hold the audio thread in the
    // loop forever.
    if (whole < chunk) break;  // the queue ran dry
  }
  return filled;
}
