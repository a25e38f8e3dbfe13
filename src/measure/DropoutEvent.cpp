/*
 * Maps a dropout kind to a fixed phrase that callers never free; a value outside the cases gives
 * "unknown".
 */
#include "DropoutEvent.h"

namespace quorvel::measure {

const char* toString(DropoutKind kind) {
  switch (kind) {
    case DropoutKind::dropped:
      return "dropped";
    case DropoutKind::added:
      return "added";
    case DropoutKind::pop:
      return "pop";
    case DropoutKind::silenced:
      return "silenced";
    case DropoutKind::signalLost:
      return "signal lost";
  }
  return "unknown";
}

}  // namespace quorvel::measure
