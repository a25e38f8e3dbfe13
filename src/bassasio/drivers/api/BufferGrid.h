// Which buffer sizes a driver offers: the one rule the host, the drivers
// and the probe all go by (the granularity's meaning is in Driver.h).
#pragma once

#include <bit>

#include "Driver.h"

namespace quorvel::bassasio {

// The granularity of a driver that takes powers of two only.
inline constexpr int kPowersOfTwo = -1;

// Whether `frames` is one of the sizes minimum..maximum at `granularity`:
// -1 powers of two, a positive step counted from the minimum, anything else
// (0) every size. Wide arguments, so a far negative minimum cannot overflow
// the steps.
constexpr bool offersBufferSize(long long minimum, long long maximum,
                                long long granularity, long long frames) {
  if (frames < 1 || frames < minimum || frames > maximum) return false;
  if (granularity == kPowersOfTwo)
    return std::has_single_bit(static_cast<unsigned long long>(frames));
  if (granularity > 0) return (frames - minimum) % granularity == 0;
  return true;
}

constexpr bool offersBufferSize(const BufferSizes &sizes, long long frames) {
  return offersBufferSize(sizes.minimum, sizes.maximum, sizes.granularity,
                          frames);
}

}  // namespace quorvel::bassasio
