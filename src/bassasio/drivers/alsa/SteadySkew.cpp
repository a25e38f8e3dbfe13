/*
 * Counts equal votes in a row; a different value restarts the run at one.
 */
#include "SteadySkew.h"

namespace quorvel::bassasio::alsa {

bool SteadySkew::add(bool decided, long skew) noexcept {
  if (!decided) {
    held_ = 0;
    return false;
  }
  if (held_ == 0 || skew != value_) {
    value_ = skew;
    held_ = 0;
  }
  return ++held_ >= kAgreeing;
}

}  // namespace quorvel::bassasio::alsa
