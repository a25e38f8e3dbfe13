// One cycle of the virtual device: fill the active inputs with their
// signals, hand the buffers to the handler, feed what it played on the first
// two outputs into the loopback lines. Everything the cycle touches is
// allocated and reset by prepare(), before any cycle runs.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Driver.h"
#include "LoopbackDelay.h"
#include "NoiseGenerator.h"
#include "Realtime.h"
#include "ToneGenerator.h"
#include "VirtualFigures.h"

namespace asio::virtual_device {

class VirtualCycle {
 public:
  VirtualCycle();

  // Sizes the buffers and loopback lines for request.frames and restarts
  // every signal at its first sample. Channels beyond the request's flags
  // count as inactive. May allocate; never call while cycles run.
  void prepare(const StreamRequest &request, CycleHandler &handler);

  void run() noexcept QUORVEL_NONBLOCKING;

 private:
  int frames_ = 0;
  std::int64_t streamPosition_ = 0;  // frames delivered since prepare()
  CycleHandler *handler_ = nullptr;

  ToneGenerator quietTone_;
  ToneGenerator loudTone_;
  NoiseGenerator noise_;
  LoopbackDelay loopbackOut1_;
  LoopbackDelay loopbackOut2_;

  std::vector<float> storage_;  // one block per channel, inputs first
  std::array<float *, kInputCount> inputs_{};
  std::array<float *, kOutputCount> outputs_{};
};

}  // namespace asio::virtual_device
