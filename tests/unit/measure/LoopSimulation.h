// A loop a test controls exactly: what the probe played, delayed by a
// fractional number of frames (evaluated analytically, no interpolation
// filter), optionally negated, scaled and with white noise added, fed back
// in blocks of a chosen size.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "RoundTripProbe.h"

namespace measure_test {

constexpr double kRate = 48000.0;

struct Loop {
  double delayFrames = 0;
  double gain = 1.0;  // negative: an inverted loop
  double noiseRms = 0;
  // Where the burst comes back, if not with the tones: a loop the two
  // methods must disagree about.
  double burstDelayFrames = -1;
  // Frames the delay grows by per second: clocks that drift apart.
  double driftPerSecond = 0;
  // A delay that swings this far either way at this rate: a loop that never
  // holds still.
  double wobbleFrames = 0;
  double wobbleHz = 0;
  // A one-pole low-pass after the delay (0: none), as y += a (x - y).
  double lowPassHz = 0;
  // A constant added to what comes back, as a converter's offset.
  double offset = 0;
  // From this input frame on (0: never) the delay is longer by jumpFrames.
  std::int64_t jumpAtFrame = 0;
  double jumpFrames = 0;
};

// The low-pass's phase delay at the fine tone's frequency, fs/16: what the
// peers read for such a loop beyond its whole-frame delay.
inline double lowPassPhaseDelay(double cutoffHz) {
  const double b = std::exp(-2.0 * std::numbers::pi * cutoffHz / kRate);
  const double w = 2.0 * std::numbers::pi / 16.0;
  return std::atan2(b * std::sin(w), 1.0 - b * std::cos(w)) / w;
}

struct LoopRun {
  quorvel::measure::RoundTripResult firstOk;  // the first ok result
  std::uint64_t okAtFrame = 0;                // 0: never ok
  quorvel::measure::RoundTripResult last;
};

inline double received(const Loop& loop, std::int64_t frame) {
  using quorvel::measure::kTonesStartFrame;
  using quorvel::measure::RoundTripSignal;
  const bool jumped = loop.jumpAtFrame > 0 && frame >= loop.jumpAtFrame;
  const double delay =
      loop.delayFrames + loop.driftPerSecond * double(frame) / kRate +
      loop.wobbleFrames * std::sin(2.0 * std::numbers::pi * loop.wobbleHz *
                                   double(frame) / kRate) +
      (jumped ? loop.jumpFrames : 0.0);
  const double t = double(frame) - delay;
  double value =
      t >= double(kTonesStartFrame) ? RoundTripSignal::valueAt(t) : 0.0;
  const double burstDelay =
      loop.burstDelayFrames >= 0 ? loop.burstDelayFrames : loop.delayFrames;
  const double b = double(frame) - burstDelay;
  if (b >= 0 && b < double(kTonesStartFrame))
    value += RoundTripSignal::valueAt(b);
  return loop.gain * value;
}

// Runs `frames` frames through the probe, reading a result after every
// block as the probe's reading thread would.
inline LoopRun runLoop(const Loop& loop, std::size_t blockFrames,
                       std::uint64_t frames, std::uint32_t seed = 1,
                       std::size_t longestFrames = 0) {
  quorvel::measure::RoundTripProbe probe;
  probe.prepare(kRate, longestFrames);
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, loop.noiseRms);
  std::vector<float> out(blockFrames), in(blockFrames);
  LoopRun run;
  const double lowPass =
      loop.lowPassHz > 0
          ? 1.0 - std::exp(-2.0 * std::numbers::pi * loop.lowPassHz / kRate)
          : 1.0;
  double filtered = 0;
  std::int64_t frame = 0;
  while (std::uint64_t(frame) < frames) {
    probe.analyse(in.data(), 0);  // an empty call changes nothing
    for (std::size_t i = 0; i < blockFrames; ++i, ++frame) {
      filtered += lowPass * (received(loop, frame) - filtered);
      in[i] = float(filtered + loop.offset +
                    (loop.noiseRms > 0 ? noise(random) : 0.0));
    }
    // Inputs before outputs, as the host serves them in a cycle.
    probe.analyse(in.data(), blockFrames);
    probe.generate(out.data(), blockFrames);
    run.last = probe.result();
    if (run.okAtFrame == 0 &&
        run.last.status == quorvel::measure::RoundTripStatus::ok) {
      run.firstOk = run.last;
      run.okAtFrame = std::uint64_t(frame);
    }
  }
  return run;
}

}  // namespace measure_test
