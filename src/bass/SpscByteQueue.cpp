#include "SpscByteQueue.h"

#include <bit>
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

}  // namespace

// Value-initialised: touching every page now spares the audio thread the page
// faults of a fresh allocation.
SpscByteQueue::SpscByteQueue(std::size_t capacity)
    : ring_(std::make_unique<std::byte[]>(checkedCapacity(capacity))),
      mask_(capacity - 1) {}

}  // namespace quorvel::bass
