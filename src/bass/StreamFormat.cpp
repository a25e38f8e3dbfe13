/*
 * Works out the byte size of a push stream's queue.
 */
#include "StreamFormat.h"

#include <algorithm>
#include <bit>

#include "BlockLimits.h"

namespace quorvel::bass {
namespace {
constexpr std::size_t kMinQueueBytes = 4096;
}

std::size_t queueCapacityFor(const StreamFormat& format) noexcept {
  // For 48000 Hz stereo float, 48000 * 8 / 2 is 192000 bytes, which rounds up to 262144 unless two
  // blocks need more.
  const std::size_t halfSecond =
      std::size_t{format.freq} * format.frameBytes() / 2;
  const std::size_t twoLongestBlocks =
      2 * std::size_t{kMaxBlockFrames} * format.frameBytes();
  return std::bit_ceil(
      std::max({halfSecond, twoLongestBlocks, kMinQueueBytes}));
}

}  // namespace quorvel::bass
