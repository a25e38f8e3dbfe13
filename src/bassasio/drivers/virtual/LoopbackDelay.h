// A delay line of a fixed length, fed and read in blocks: read a block, then
// write one of the same size, and every sample comes back exactly `length`
// frames after it was written.
#pragma once

#include <vector>

#include "Realtime.h"

namespace asio::virtual_device {

class LoopbackDelay {
 public:
  // Allocates the line and fills it with silence. Blocks read and written
  // later must not be longer than the line.
  void reset(int lengthFrames);

  int length() const { return static_cast<int>(line_.size()); }

  // The `frames` samples written `length` frames before the next write.
  void read(float *out, int frames) const noexcept QUORVEL_NONBLOCKING;

  // Appends a block; null appends silence.
  void write(const float *in, int frames) noexcept QUORVEL_NONBLOCKING;

 private:
  std::vector<float> line_;
  int position_ = 0;
};

}  // namespace asio::virtual_device
