// A memcpy whose speed does not depend on where its two buffers lie.
//
// glibc copies blocks from a few KiB up with `rep movsb`, and on this class
// of x86 CPU that runs about 30 times slower when the target starts 1 to 31
// bytes past the source modulo a 4 KiB page: each load then looks to the
// CPU as if it depended on a store just issued (4K aliasing). A queue's ring
// and a caller's buffer can lie that way by the chance of allocation (8 KiB
// took 5 us instead of 0.15 us). In that placement the copy runs from the
// end down in 64-byte steps: a load then meets only stores a page or more
// behind it, long retired.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Realtime.h"

namespace quorvel::bass {

// Shorter copies do not use the string instruction and were measured
// unaffected.
inline constexpr std::size_t kAliasedCopyFromBytes = 2048;

inline constexpr std::size_t kAliasPageBytes = 4096;
// The distances measured slow, with a margin to the next cache line.
inline constexpr std::size_t kAliasWindowBytes = 64;

// Whether a forward copy of `count` bytes from `source` to `target` would
// meet the stall.
inline bool copyWouldAlias(const void* target, const void* source,
                           std::size_t count) noexcept QUORVEL_NONBLOCKING {
  const std::uintptr_t distance = (reinterpret_cast<std::uintptr_t>(target) -
                                   reinterpret_cast<std::uintptr_t>(source)) &
                                  (kAliasPageBytes - 1);
  return count >= kAliasedCopyFromBytes && distance != 0 &&
         distance < kAliasWindowBytes;
}

// From the last byte down, in 64-byte steps. Out of line: the callers' own
// small copies never come here.
void copyBackwards(void* target, const void* source,
                   std::size_t count) noexcept QUORVEL_NONBLOCKING;

// Copies `count` bytes between buffers that do not overlap.
inline void pageAliasSafeCopy(void* target, const void* source,
                              std::size_t count) noexcept QUORVEL_NONBLOCKING {
  if (!copyWouldAlias(target, source, count)) {
    std::memcpy(target, source, count);
    return;
  }
  copyBackwards(target, source, count);
}

}  // namespace quorvel::bass
