// One cycle of the virtual device: fill the active inputs with their
// signals, hand the buffers to the handler, feed what it played on the first
// two outputs into the loopback lines. Everything the cycle touches is
// allocated and reset by prepare(), before any cycle runs; the loopback
// controls it follows are loaded once at the start of each cycle. What is
// already in memory is handed over in place rather than copied: the
// tones' tabulated runs, the silence (zeroed once), and a whole-frame
// loopback line's block that needs no inversion and no noise.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "CycleThread.h"
#include "Driver.h"
#include "LoopImpairment.h"
#include "LoopbackDelay.h"
#include "NoiseGenerator.h"
#include "Realtime.h"
#include "ToneGenerator.h"
#include "VirtualFigures.h"
#include "VirtualSettings.h"

namespace quorvel::bassasio::virtual_device {

class VirtualCycle final : public drivers::CycleRunner {
 public:
  VirtualCycle();

  // Sizes the buffers and loopback lines for request.frames and restarts
  // every signal at its first sample. May allocate; never call while cycles
  // run. `controls` and `events` must outlive the cycles.
  void prepare(const StreamRequest &request, double sampleRate,
               CycleHandler &handler, const LoopbackControls &controls,
               DriverEvents &events);

  // A skipped cycle (LoopbackControls::skipEvery) is an xrun: the handler
  // is not called, what the outputs would have played is lost to the
  // loopback lines, and events().xruns(1) is posted.
  void runCycle() noexcept QUORVEL_NONBLOCKING override;

 private:
  void followDelay() noexcept QUORVEL_NONBLOCKING;
  // Both loopbacks through the impairments, into the scratch blocks.
  void readImpaired(const ImpairmentValues &values) noexcept
      QUORVEL_NONBLOCKING;
  // A loopback input's block from its impaired scratch block.
  const float *finishImpaired(float *scratch, NoiseGenerator &noise,
                              bool inverted,
                              float noiseGain) noexcept QUORVEL_NONBLOCKING;
  // The loopback input's block: in place in the line, or written to `block`.
  const float *readLoopback(LoopbackDelay &line, NoiseGenerator &noise,
                            float *block, bool inverted,
                            float noiseGain) noexcept QUORVEL_NONBLOCKING;

  int frames_ = 0;
  std::int64_t streamPosition_ = 0;  // frames since prepare(), skipped too
  std::int64_t cycleIndex_ = 0;      // cycles since prepare(), skipped too
  int appliedDelaySteps_ = 0;
  CycleHandler *handler_ = nullptr;
  const LoopbackControls *controls_ = nullptr;
  DriverEvents *events_ = nullptr;

  ToneGenerator quietTone_;
  ToneGenerator loudTone_;
  NoiseGenerator noise_;
  NoiseGenerator loopbackNoise1_;
  NoiseGenerator loopbackNoise2_;
  LoopbackDelay loopbackOut1_;
  LoopbackDelay loopbackOut2_;
  LoopImpairment impairment_;

  // One block per channel, inputs first, then the two loopbacks' scratch
  // blocks for the impairments.
  std::vector<float> storage_;
  std::array<float *, 2> scratch_{};
  // An active input's block in storage_ (null when not in use), and what
  // the handler reads this cycle: that block or memory read in place.
  std::array<float *, kInputCount> inputBlocks_{};
  std::array<const float *, kInputCount> inputs_{};
  std::array<float *, kOutputCount> outputs_{};
};

}  // namespace quorvel::bassasio::virtual_device
