// What the probe plays: a 1,023-frame noise burst for the correlation
// cross-check (peak 0.25), then the tones of ToneSet.h for good (peak at most
// 0.32, -10 dBFS), so a loop with some gain still stays below -3 dBFS.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Mls.h"
#include "Realtime.h"
#include "ToneBank.h"
#include "ToneSet.h"

namespace quorvel::measure {

inline constexpr double kBurstAmplitude = 0.25;
// The tones start where the burst ends.
inline constexpr std::uint64_t kTonesStartFrame = kMlsLength;

class RoundTripSignal {
 public:
  // Before the stream starts; generation restarts at frame 0.
  void prepare();

  void generate(float* out, std::size_t frames) QUORVEL_NONBLOCKING;

  // The played signal at any (fractional) frame position, computed in
  // double: what an ideal loop would deliver delayed by a fraction.
  static double valueAt(double frame);

 private:
  const MlsChips* chips_ = nullptr;
  ToneBank tones_;
};

}  // namespace quorvel::measure
