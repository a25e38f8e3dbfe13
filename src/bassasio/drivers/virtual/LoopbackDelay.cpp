#include "LoopbackDelay.h"

#include <algorithm>
#include <bit>

namespace quorvel::bassasio::virtual_device {

void LoopbackDelay::reset(int delayFrames, int maximumFrames) {
  // The oldest sample a read needs lies delay + taps / 2 frames back.
  const int longest = std::max({delayFrames, maximumFrames, 1}) + 1;
  const auto size =
      std::bit_ceil(std::size_t(longest + kFractionalDelayTaps / 2 + 1));
  ring_.assign(size, 0.0f);
  mask_ = size - 1;
  written_ = 0;
  setDelay(delayFrames, 0.0);
}

void LoopbackDelay::setDelay(int wholeFrames, double fraction) noexcept {
  whole_ = wholeFrames;
  fractional_ = fraction != 0.0;
  if (fractional_) designFractionalDelay(fraction, taps_);
}

void LoopbackDelay::read(float *out, int frames) const noexcept {
  const std::int64_t first = written_ - whole_;
  if (!fractional_) {
    for (int i = 0; i < frames; ++i) out[i] = at(first + i);
    return;
  }
  for (int i = 0; i < frames; ++i) {
    const std::int64_t newest = first + i + kFractionalDelayLead;
    double sum = 0.0;
    for (int k = 0; k < kFractionalDelayTaps; ++k)
      sum += taps_[std::size_t(k)] * double(at(newest - k));
    out[i] = static_cast<float>(sum);
  }
}

void LoopbackDelay::write(const float *in, int frames) noexcept {
  for (int i = 0; i < frames; ++i)
    ring_[static_cast<std::size_t>(written_ + i) & mask_] =
        in != nullptr ? in[i] : 0.0f;
  written_ += frames;
}

}  // namespace quorvel::bassasio::virtual_device
