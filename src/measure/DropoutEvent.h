// One thing that went wrong in a received stream, where and how big.
#pragma once

#include <cstdint>

namespace quorvel::measure {

enum class DropoutKind {
  dropped,     // frames missing: the stream jumped ahead
  added,       // frames inserted or repeated: the stream fell back
  pop,         // a spike on an otherwise clean stream
  silenced,    // frames that came back as silence, the stream in step
  signalLost,  // the tone fell silent or lost its phase for good
};

const char* toString(DropoutKind kind);

struct DropoutEvent {
  DropoutKind kind = DropoutKind::pop;
  // Input frame index since the start of the stream.
  std::uint64_t frame = 0;
  // Frames dropped, added or silenced (whole frames), how long the signal
  // was lost for.
  std::int64_t frames = 0;
  // The shift as measured in fractions of a frame (dropped and added), or
  // the spike's height (pop).
  double measure = 0;
  // Non-zero where the loop let some weak tone not through: a dropped or
  // added size is then known only modulo this many frames.
  std::int64_t moduloFrames = 0;
};

}  // namespace quorvel::measure
