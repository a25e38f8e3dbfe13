// The longest block of audio any cycle hands over, in frames: the host
// refuses longer buffers, and queues that carry one cycle's audio to the
// next hold at least two of them, so a device running at its largest size
// never overflows them.
#pragma once

inline constexpr int kMaxBlockFrames = 1 << 16;
