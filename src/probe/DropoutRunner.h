// Plays the dropout tone for the time asked and tracks it on the input.
#pragma once

#include "DeviceSession.h"
#include "DropoutResults.h"

namespace quorvel::probe {

// The tone a run plays where none is asked for: the default one first
// (its weak tones tell any size), then, where it never came back but
// something did (a loop that passes only a voice's band), this one.
inline constexpr double kBandToneHz = 1000;
// How long the first tone has to come back before the other is tried (half
// a shorter run).
inline constexpr double kToneTrialSeconds = 2.0;
// An input this loud (-1 dBFS) clips: the tone plays at -3.7 dBFS peak.
inline constexpr double kClippingPeak = 0.891;

// Fills the figures of `report` and its verdict on device failures and a
// clipping loop (the limits are the command's). `toneHz` 0: chosen to suit
// the loop.
void trackDropoutTone(DeviceSession &session, int frames, double warmupSeconds,
                      double toneHz, DropoutReport &report);

}  // namespace quorvel::probe
