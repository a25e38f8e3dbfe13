#include "SpscByteQueue.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace quorvel::bass {
namespace {

// Checked before the ring is allocated: the index arithmetic masks with
// capacity - 1.
std::size_t checkedCapacity(std::size_t capacity) {
  if (!std::has_single_bit(capacity)) {
    throw std::invalid_argument("queue capacity must be a power of two");
  }
  return capacity;
}

std::byte* zeroedRing(std::size_t capacity, std::align_val_t alignment) {
  auto* ring = static_cast<std::byte*>(::operator new[](capacity, alignment));
  // Touching every page now spares the audio thread the page faults of a
  // fresh allocation.
  std::memset(ring, 0, capacity);
  return ring;
}

}  // namespace

SpscByteQueue::SpscByteQueue(std::size_t capacity)
    : ring_(zeroedRing(checkedCapacity(capacity), kRingAlignment)),
      mask_(capacity - 1) {}

}  // namespace quorvel::bass
