// The taps of a fractional delay: a Kaiser-windowed sinc shifted by the
// fraction. 32 taps with beta 12 keep the phase delay within 1e-5 frame of
// the fraction for every signal below a quarter of the sample rate (the
// window's own error, well below what float samples resolve).
#pragma once

#include <array>

#include "Realtime.h"

namespace quorvel::bassasio::virtual_device {

inline constexpr int kFractionalDelayTaps = 32;
// How many frames after the delayed sample the filter reads: the part of
// its length that a causal delay line must already hold.
inline constexpr int kFractionalDelayLead = kFractionalDelayTaps / 2 - 1;

// taps[k] weighs the sample `k - kFractionalDelayLead` frames before the
// whole-frame delayed one, so that sum(taps[k] * x[t - whole + lead - k])
// is x delayed by whole + fraction. Normalised to unity gain at DC. Pure
// arithmetic: safe within a cycle.
using FractionalDelayTaps = std::array<double, kFractionalDelayTaps>;
void designFractionalDelay(double fraction, FractionalDelayTaps &taps) noexcept
    QUORVEL_NONBLOCKING;

}  // namespace quorvel::bassasio::virtual_device
