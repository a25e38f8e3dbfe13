// The relay callback and the state it shares with the window. The window
// writes StreamHandle only while no callback can run; the callback writes
// the levels; MonoInput mirrors the "Input as Mono" check box.
#pragma once

#include <atomic>

#include "BASS.h"
#include "BassASIO.h"
#include "Realtime.h"

extern std::atomic<HSTREAM> StreamHandle;
extern std::atomic<float> RmsLeft;
extern std::atomic<float> RmsRight;
extern std::atomic<bool> MonoInput;
// Channels of the input and output groups Start set up: 2 when the partner
// channel could be joined, 1 when the chosen channel is the device's last
// (or the input is mono). Written, like StreamHandle, only while no
// callback can run.
extern std::atomic<DWORD> InputChannels;
extern std::atomic<DWORD> OutputChannels;

// Input calls queue the buffer into the relay stream, output calls fill the
// buffer from it; every call measures the buffer's RMS level. A one-channel
// stream feeds both channels of a joined output pair with each sample; a
// one-channel input feeds both channels of a stereo stream, and a lone
// output takes the left channel of one.
DWORD AsioRelayProc(BOOL input, DWORD channel, void *buffer, DWORD length,
                    void *user) QUORVEL_NONBLOCKING;
