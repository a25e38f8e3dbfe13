// Plays the dropout tone for the time asked and tracks it on the input.
#pragma once

#include <cstdint>

#include "DeviceSession.h"
#include "DropoutResults.h"

namespace quorvel::probe {

// A span of a whole buffer must stay within half the tone's cycle to be
// sized right (the phase tells a shift only modulo the cycle): three buffers
// per cycle at least.
std::uint32_t dropoutTonePeriod(int frames);

// Fills the figures of `report` and its verdict on device failures (the
// limits are the command's).
void runDropouts(DeviceSession &session, int frames, double warmupSeconds,
                 DropoutReport &report);

}  // namespace quorvel::probe
