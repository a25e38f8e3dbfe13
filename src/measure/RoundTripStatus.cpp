/*
 * Turns a round-trip status into a short fixed English phrase, with a fallback of "unknown" for a
 * value that matches none of the enumerators.
 */
#include "RoundTripStatus.h"

namespace quorvel::measure {

const char* toString(RoundTripStatus status) {
  switch (status) {
    case RoundTripStatus::notSettled:
      return "not settled";
    case RoundTripStatus::ok:
      return "ok";
    case RoundTripStatus::noSignal:
      return "no signal";
    case RoundTripStatus::tooLoud:
      return "too loud";
    case RoundTripStatus::unstable:
      return "unstable";
    case RoundTripStatus::tooLong:
      return "too long";
  }
  return "unknown";
}

}  // namespace quorvel::measure
