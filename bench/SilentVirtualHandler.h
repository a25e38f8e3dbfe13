// What the virtual device's benchmarks hand their cycles to: silence on
// every output, and a count of the cycles.
#pragma once

#include <algorithm>
#include <atomic>

#include "Driver.h"
#include "VirtualFigures.h"

namespace quorvel::bench {

class SilentVirtualHandler final : public quorvel::bassasio::CycleHandler {
 public:
  void processCycle(int frames, const float *const *,
                    float *const *outputs) noexcept override {
    for (int c = 0; c < quorvel::bassasio::virtual_device::kOutputCount; ++c)
      std::fill_n(outputs[c], frames, 0.0f);
    cycles.fetch_add(1, std::memory_order_relaxed);
  }
  std::atomic<long> cycles{0};
};

}  // namespace quorvel::bench
