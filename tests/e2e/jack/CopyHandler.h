// A cycle handler that copies input channels to output channels and counts
// cycles that break the cycle contract (an empty cycle, a null buffer for
// an active channel or a buffer for an inactive one). The server picks the
// size of each cycle: the last one is kept.
#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "Driver.h"

namespace quorvel::testing {

class CopyHandler final : public quorvel::bassasio::CycleHandler {
 public:
  // `routes`: (input channel, output channel) pairs; the channels they name
  // are the active ones.
  CopyHandler(int inputs, int outputs, std::vector<std::pair<int, int>> routes,
              int frames)
      : routes_(std::move(routes)),
        frames_(frames),
        inputCount_(std::size_t(inputs)),
        outputCount_(std::size_t(outputs)),
        activeInputs_(new bool[inputCount_]()),
        activeOutputs_(new bool[outputCount_]()) {
    for (auto [in, out] : routes_) {
      activeInputs_[std::size_t(in)] = true;
      activeOutputs_[std::size_t(out)] = true;
    }
  }

  quorvel::bassasio::StreamRequest request() const {
    return {frames_, std::span<const bool>(activeInputs_.get(), inputCount_),
            std::span<const bool>(activeOutputs_.get(), outputCount_)};
  }

  void processCycle(int frames, const float *const *inputs,
                    float *const *outputs) noexcept override {
    bool fault = frames < 1;
    lastFrames_.store(frames, std::memory_order_relaxed);
    for (std::size_t c = 0; c < inputCount_; ++c)
      fault = fault || (inputs[c] != nullptr) != activeInputs_[c];
    for (std::size_t c = 0; c < outputCount_; ++c)
      fault = fault || (outputs[c] != nullptr) != activeOutputs_[c];
    if (fault)
      faults_.fetch_add(1);
    else
      for (auto [in, out] : routes_)
        std::copy_n(inputs[in], frames, outputs[out]);
    cycles_.fetch_add(1, std::memory_order_release);
  }

  long cycles() const { return cycles_.load(std::memory_order_acquire); }
  long faults() const { return faults_.load(); }
  int lastFrames() const { return lastFrames_.load(); }

 private:
  std::vector<std::pair<int, int>> routes_;
  int frames_;
  std::size_t inputCount_, outputCount_;
  std::unique_ptr<bool[]> activeInputs_, activeOutputs_;
  std::atomic<long> cycles_{0};
  std::atomic<long> faults_{0};
  std::atomic<int> lastFrames_{0};
};

}  // namespace quorvel::testing
