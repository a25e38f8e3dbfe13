// A delay line fed and read in blocks: read a block, then write one, and
// every sample comes back `delay` frames after it was written. The delay may
// change between blocks; whole frames are bit-exact, a fraction goes through
// a fractional delay filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FractionalDelay.h"
#include "Realtime.h"

namespace quorvel::bassasio::virtual_device {

class LoopbackDelay {
 public:
  // Allocates room for delays up to max(delayFrames, maximumFrames) plus a
  // fraction, fills the line with silence and sets `delayFrames`.
  void reset(int delayFrames, int maximumFrames = 0);

  // Whole frames (at least the block size read, and with a fraction at
  // least the block size plus kFractionalDelayLead, at most the maximum
  // reset() made room for) and a fraction in [0, 1). Takes effect at the
  // next read.
  void setDelay(int wholeFrames, double fraction) noexcept QUORVEL_NONBLOCKING;

  // The `frames` samples written `delay` frames before the next write.
  void read(float *out, int frames) const noexcept QUORVEL_NONBLOCKING;

  // What read() would write, in place, when the delay is whole frames and
  // the block lies in one run of the ring; null otherwise. Valid until the
  // next write().
  const float *view(int frames) const noexcept QUORVEL_NONBLOCKING {
    if (fractional_) return nullptr;
    const std::size_t index =
        static_cast<std::size_t>(written_ - whole_) & mask_;
    return index + std::size_t(frames) <= ring_.size() ? ring_.data() + index
                                                       : nullptr;
  }

  // Appends a block; null appends silence.
  void write(const float *in, int frames) noexcept QUORVEL_NONBLOCKING;

 private:
  float at(std::int64_t frame) const noexcept QUORVEL_NONBLOCKING {
    return ring_[static_cast<std::size_t>(frame) & mask_];
  }

  // Frames before the last written ones read as silence: the ring is
  // larger than any delay, so their slots are still zero.
  std::vector<float> ring_;
  std::size_t mask_ = 0;
  std::int64_t written_ = 0;
  int whole_ = 0;
  bool fractional_ = false;
  FractionalDelayTaps taps_{};
};

}  // namespace quorvel::bassasio::virtual_device
