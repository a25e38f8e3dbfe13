// The A frequency weighting of IEC 61672-1: the analogue pole-zero response
// normalised to 0 dB at 1 kHz, applied to a spectrum bin by bin (a time-
// domain filter would need seconds to settle, and would warp near fs/2).
#pragma once

namespace quorvel::measure::quality {

// The weighting in dB at `hz`; very negative towards 0 Hz.
double aWeightingDb(double hz);

// The same as a power factor, 10^(dB/10).
double aWeightingPower(double hz);

}  // namespace quorvel::measure::quality
