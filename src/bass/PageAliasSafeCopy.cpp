#include "PageAliasSafeCopy.h"

namespace quorvel::bass {

void copyBackwards(void* target, const void* source,
                   std::size_t count) noexcept QUORVEL_NONBLOCKING {
  auto* out = static_cast<std::byte*>(target);
  const auto* in = static_cast<const std::byte*>(source);
  constexpr std::size_t kStep = 64;
  std::size_t at = count - count % kStep;
  std::memcpy(out + at, in + at, count - at);
  while (at != 0) {
    at -= kStep;
    // Through a block of fixed size, so the compiler emits plain loads and
    // stores and not a call back into memcpy.
    std::byte block[kStep];
    std::memcpy(block, in + at, kStep);
    std::memcpy(out + at, block, kStep);
  }
}

}  // namespace quorvel::bass
