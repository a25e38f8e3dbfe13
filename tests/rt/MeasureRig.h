// The measurement as quorvel-probe will run it, on a loop that returns each
// cycle's output one cycle later: the round-trip probe on one channel, a
// dropout tone on another. One cycle serves the inputs first, then the
// outputs, as the host does.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "DropoutDetector.h"
#include "DropoutTone.h"
#include "Realtime.h"
#include "RoundTripProbe.h"

namespace rt_test {

class MeasureRig {
 public:
  static constexpr std::size_t kBlock = 64;

  MeasureRig() {
    probe.prepare(48000);
    tone.prepare(quorvel::measure::dropoutPeriodFrames(0));
    detector.prepare(quorvel::measure::dropoutPeriodFrames(0));
    for (auto& channel : loop_) channel.assign(kBlock, 0.0f);
  }

  int runCycles(int cycles) QUORVEL_NONBLOCKING {
    int done = 0;
    for (; done < cycles; ++done) {
      probe.analyse(loop_[0].data(), kBlock);
      detector.analyse(loop_[1].data(), kBlock);
      probe.generate(loop_[0].data(), kBlock);
      tone.generate(loop_[1].data(), kBlock);
    }
    return done;
  }

  quorvel::measure::RoundTripProbe probe;
  quorvel::measure::DropoutTone tone;
  quorvel::measure::DropoutDetector detector;

 private:
  std::array<std::vector<float>, 2> loop_;
};

// Five seconds of audio at 48 kHz: the round trip has settled.
inline constexpr int kSettledCycles = 4000;

}  // namespace rt_test
