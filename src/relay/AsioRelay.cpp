#include "AsioRelay.h"

#include <cstddef>
#include <cstring>

#include "LevelMeter.h"
#include "LoneChannel.h"
#include "MonoToPair.h"

std::atomic<HSTREAM> StreamHandle{0};
std::atomic<float> RmsLeft{0.0f};
std::atomic<float> RmsRight{0.0f};
std::atomic<bool> MonoInput{false};
std::atomic<DWORD> InputChannels{2};
std::atomic<DWORD> OutputChannels{2};

namespace {

constexpr DWORD kStreamError = 0xFFFFFFFFu;
constexpr DWORD kSampleBytes = sizeof(float);
constexpr DWORD kFrameBytes = 2 * kSampleBytes;

// A one-channel stream feeding a joined pair: the pair's second half takes
// the mono samples, which then spread forwards to both channels. Frames the
// stream could not fill are silenced, since the scratch half would
// otherwise be measured as audio.
DWORD fillPairFromMonoStream(HSTREAM stream, std::byte *pair,
                             DWORD length) QUORVEL_NONBLOCKING {
  const DWORD frames = length / kFrameBytes;
  if (frames == 0) return 0;
  const DWORD delivered = BASS_ChannelGetData(
      stream, pair + frames * kSampleBytes, frames * kSampleBytes);
  if (delivered == kStreamError) return 0;
  const DWORD filled = delivered / kSampleBytes;
  spreadMonoOverPair(pair, frames, filled);
  std::memset(pair + filled * kFrameBytes, 0, (frames - filled) * kFrameBytes);
  return filled * kFrameBytes;
}

// Channels of the relay stream, or 0 when there is none.
DWORD streamChannels(HSTREAM stream) QUORVEL_NONBLOCKING {
  BASS_CHANNELINFO info;
  return BASS_ChannelGetInfo(stream, &info) ? info.chans : 0;
}

void queueFromInput(const std::byte *buffer, DWORD length) QUORVEL_NONBLOCKING {
  const HSTREAM stream = StreamHandle.load(std::memory_order_relaxed);
  if (InputChannels.load(std::memory_order_relaxed) == 1 &&
      streamChannels(stream) == 2) {
    putMonoAsStereo(stream, buffer, length / kSampleBytes);
    return;
  }
  BASS_StreamPutData(stream, buffer, length);
}

DWORD fillFromStream(std::byte *buffer, DWORD length) QUORVEL_NONBLOCKING {
  const HSTREAM stream = StreamHandle.load(std::memory_order_relaxed);
  const DWORD channels = streamChannels(stream);
  const bool loneOutput = OutputChannels.load(std::memory_order_relaxed) == 1;
  // A lone output channel takes the mono samples as they are, and the left
  // channel of stereo ones.
  if (channels == 1 && !loneOutput)
    return fillPairFromMonoStream(stream, buffer, length);
  if (channels == 2 && loneOutput) {
    const std::size_t filled =
        getLeftOfStereo(stream, buffer, length / kSampleBytes);
    return DWORD(filled * kSampleBytes);
  }
  const DWORD delivered = BASS_ChannelGetData(stream, buffer, length);
  return delivered == kStreamError ? 0 : delivered;
}

// `channels`: how many the buffer interleaves. A lone channel (a join that
// failed at the device's last) is measured as the one channel it is.
void publishLevels(const std::byte *buffer, DWORD length,
                   DWORD channels) QUORVEL_NONBLOCKING {
  if (MonoInput.load(std::memory_order_relaxed) || channels == 1) {
    const DWORD samples = length / kSampleBytes;
    if (samples > 0)
      RmsLeft.store(monoLevel(buffer, samples), std::memory_order_relaxed);
    return;
  }
  const DWORD frames = length / kFrameBytes;
  if (frames == 0) return;
  const StereoLevels levels = stereoLevels(buffer, frames);
  RmsLeft.store(levels.left, std::memory_order_relaxed);
  RmsRight.store(levels.right, std::memory_order_relaxed);
}

}  // namespace

DWORD AsioRelayProc(BOOL input, DWORD /*channel*/, void *buffer, DWORD length,
                    void * /*user*/) {
  auto *bytes = static_cast<std::byte *>(buffer);
  DWORD result = 0;
  if (input)
    queueFromInput(bytes, length);
  else
    result = fillFromStream(bytes, length);
  publishLevels(
      bytes, length,
      (input ? InputChannels : OutputChannels).load(std::memory_order_relaxed));
  return result;
}
