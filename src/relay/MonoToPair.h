// Spreads mono samples over an interleaved stereo pair in place, so a
// one-channel stream can feed a joined output pair at its own speed.
#pragma once

#include <cstddef>

#include "Realtime.h"

// `pair` holds `frames` stereo frames (2 x frames floats as bytes). The
// mono samples to spread sit in its second half, starting at float index
// `frames`; the first `count` of them (count <= frames) become frames
// 0..count-1 with the sample on both channels.
void spreadMonoOverPair(std::byte *pair, std::size_t frames,
                        std::size_t count) QUORVEL_NONBLOCKING;
