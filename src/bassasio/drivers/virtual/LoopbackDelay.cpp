#include "LoopbackDelay.h"

#include <algorithm>

namespace asio::virtual_device {

void LoopbackDelay::reset(int lengthFrames) {
  line_.assign(static_cast<std::size_t>(std::max(lengthFrames, 1)), 0.0f);
  position_ = 0;
}

void LoopbackDelay::read(float *out, int frames) const noexcept {
  const int size = length();
  const int first = std::min(frames, size - position_);
  std::copy_n(line_.data() + position_, first, out);
  std::copy_n(line_.data(), frames - first, out + first);
}

void LoopbackDelay::write(const float *in, int frames) noexcept {
  const int size = length();
  const int first = std::min(frames, size - position_);
  float *at = line_.data() + position_;
  if (in != nullptr) {
    std::copy_n(in, first, at);
    std::copy_n(in + first, frames - first, line_.data());
  } else {
    std::fill_n(at, first, 0.0f);
    std::fill_n(line_.data(), frames - first, 0.0f);
  }
  position_ += frames;
  if (position_ >= size) position_ -= size;
}

}  // namespace asio::virtual_device
