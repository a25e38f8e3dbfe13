// A stereo relay stream at a device end that has one channel only: the
// join of the partner channel failed because the chosen channel is the
// device's last. The stream keeps two channels; these adapt it to the one
// channel the device has, one frame per sample, so nothing plays at the
// wrong speed and the queue neither fills nor starves.
#pragma once

#include <cstddef>

#include "BASS.h"
#include "Realtime.h"

// Queues each of `count` mono samples as a stereo frame holding the sample
// on both channels.
void putMonoAsStereo(HSTREAM stream, const std::byte *samples,
                     std::size_t count) QUORVEL_NONBLOCKING;

// Fills `count` mono samples with the left channel of as many stereo frames
// from the stream; returns how many it filled (the rest is left as it is),
// or 0 when the stream answers an error.
std::size_t getLeftOfStereo(HSTREAM stream, std::byte *samples,
                            std::size_t count) QUORVEL_NONBLOCKING;
