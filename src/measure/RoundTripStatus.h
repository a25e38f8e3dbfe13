// What a round-trip figure is worth.
#pragma once

namespace quorvel::measure {

enum class RoundTripStatus {
  notSettled,  // still listening, or the filters have not settled
  ok,          // a figure, resolved and steady
  noSignal,    // the fine tone never came back (or stopped)
  tooLoud,     // the input peaked above -3 dBFS
  unstable,    // the signal is there but gives no steady, single figure
  tooLong,     // it came back, but its start lies beyond the longest loop
};

const char* toString(RoundTripStatus status);

}  // namespace quorvel::measure
