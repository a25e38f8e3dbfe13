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
    // In at most two runs, each a plain copy: a sample at a time through
    // the mask cost more than the rest of the device's cycle.
    std::size_t index = static_cast<std::size_t>(first) & mask_;
    for (int done = 0; done < frames;) {
      const int run =
          int(std::min(std::size_t(frames - done), ring_.size() - index));
      std::copy_n(ring_.data() + index, run, out + done);
      done += run;
      index = 0;
    }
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
  std::size_t index = static_cast<std::size_t>(written_) & mask_;
  for (int done = 0; done < frames;) {
    const int run =
        int(std::min(std::size_t(frames - done), ring_.size() - index));
    if (in != nullptr)
      std::copy_n(in + done, run, ring_.data() + index);
    else
      std::fill_n(ring_.data() + index, run, 0.0f);
    done += run;
    index = 0;
  }
  written_ += frames;
}

}  // namespace quorvel::bassasio::virtual_device
