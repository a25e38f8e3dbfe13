#include "StreamFormat.h"

#include <algorithm>
#include <bit>

namespace quorvel::bass {
namespace {
constexpr std::size_t kMinQueueBytes = 4096;
}

std::size_t queueCapacityFor(const StreamFormat& format) noexcept {
  const std::size_t halfSecond =
      std::size_t{format.freq} * format.frameBytes() / 2;
  return std::bit_ceil(std::max(halfSecond, kMinQueueBytes));
}

}  // namespace quorvel::bass
