// Plays the dropout tone for the time asked and tracks it on the input.
#pragma once

#include "DeviceSession.h"
#include "DropoutResults.h"

namespace quorvel::probe {

// Fills the figures of `report` and its verdict on device failures (the
// limits are the command's).
void trackDropoutTone(DeviceSession &session, int frames, double warmupSeconds,
                      DropoutReport &report);

}  // namespace quorvel::probe
