// How long an input has been quiet, as the start of a run needs it: what is
// left of an earlier signal in a long loop must have gone by before the
// next measurement, or it spoils it. Quiet is either of:
// - every frame below kQuietPeak (-46 dBFS), counted frame by frame;
// - the probe's fine tone, which dominates its signal, below
//   kQuietToneLevel in whole blocks of kBlockFrames: a loop whose own noise
//   never falls below -46 dBFS is quiet as soon as no tone of ours is in it.
// One audio thread notes; any thread reads.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Realtime.h"

namespace quorvel::probe {

class QuietWatch {
 public:
  static constexpr float kQuietPeak = 0.005f;  // -46 dBFS
  // What is left of a signal loud enough to peak at -46 dBFS carries its
  // fine tone above this; noise up to about -35 dBFS stays below it.
  static constexpr double kQuietToneLevel = 0.002;  // -54 dBFS
  // A whole number of the fine tone's 16-frame periods.
  static constexpr std::uint32_t kBlockFrames = 512;

  QuietWatch();

  // Before the stream starts.
  void reset();
  void note(const float *in, std::size_t frames) QUORVEL_NONBLOCKING;
  // Input frames in a row, up to now, that were quiet.
  std::uint64_t quietFrames() const {
    return quietFrames_.load(std::memory_order_relaxed);
  }

 private:
  void endBlock() QUORVEL_NONBLOCKING;

  std::array<double, 16> sine_{}, cosine_{};
  std::uint64_t belowPeak_ = 0;  // frames in a row below kQuietPeak
  std::uint64_t toneFree_ = 0;   // frames in whole blocks without the tone
  std::uint32_t inBlock_ = 0;
  double inPhase_ = 0, quadrature_ = 0;
  std::atomic<std::uint64_t> quietFrames_{0};
};

}  // namespace quorvel::probe
