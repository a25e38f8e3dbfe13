// The level display's scale: RMS to dB, dB to a bar position.
#pragma once

namespace quorvel::window {

// 20 log10(rms), with log10 e taken as a 32-bit float; -100 (silence) for a
// level not above 0.00001, NaN included. An infinite level gives +inf.
float rmsToDb(float rms);

// (dB + 60) / 60 * 100 rounded to nearest, ties to even: 0 at -60 dB, 100 at
// 0 dB, unclamped. Beyond the range of int (only an infinite level gets
// there) it saturates.
int barPosition(float db);

}  // namespace quorvel::window
