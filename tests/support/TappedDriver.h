// Wraps a real driver and records what passes through its cycles: chosen
// input channels (opened even where the host did not ask for them) and the
// outputs the host wrote. Recording stops when its preallocated room is
// full, so the cycle path stays free of allocation.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "ForwardingDriver.h"

namespace quorvel::bassasio::testing {

class TappedDriver final : public ForwardingDriver, private CycleHandler {
 public:
  TappedDriver(std::unique_ptr<Driver> inner, std::vector<int> tappedInputs,
               std::vector<int> tappedOutputs, size_t framesToKeep)
      : ForwardingDriver(*inner),
        inner_(std::move(inner)),
        tappedInputs_(std::move(tappedInputs)),
        tappedOutputs_(std::move(tappedOutputs)),
        room_(framesToKeep) {}

  bool open() override {
    attachInner();
    return inner_->open();
  }

  bool start(const StreamRequest &request, CycleHandler &handler) override {
    host_ = &handler;
    hostInputs_.assign(request.activeInputs.begin(),
                       request.activeInputs.end());
    inputFlags_.reset(new bool[hostInputs_.size()]);
    for (size_t c = 0; c < hostInputs_.size(); ++c)
      inputFlags_[c] = hostInputs_[c];
    for (int c : tappedInputs_) inputFlags_[size_t(c)] = true;
    hostView_.assign(hostInputs_.size(), nullptr);
    inputs_.assign(tappedInputs_.size(), std::vector<float>(room_));
    outputs_.assign(tappedOutputs_.size(), std::vector<float>(room_));
    kept_.store(0);
    StreamRequest widened = request;
    widened.activeInputs = {inputFlags_.get(), hostInputs_.size()};
    return inner_->start(widened, *this);
  }
  void stop() override { inner_->stop(); }

  // Frames recorded so far (safe to read while running).
  size_t framesKept() const { return kept_.load(std::memory_order_acquire); }
  const std::vector<float> &input(size_t tap) const { return inputs_[tap]; }
  const std::vector<float> &output(size_t tap) const { return outputs_[tap]; }

 private:
  void processCycle(int frames, const float *const *inputs,
                    float *const *outputs) noexcept override {
    // The host sees only the inputs it asked for.
    for (size_t c = 0; c < hostView_.size(); ++c)
      hostView_[c] = hostInputs_[c] ? inputs[c] : nullptr;
    host_->processCycle(frames, hostView_.data(), outputs);
    const size_t kept = kept_.load(std::memory_order_relaxed);
    if (kept + size_t(frames) > room_) return;
    for (size_t t = 0; t < tappedInputs_.size(); ++t)
      std::copy(inputs[tappedInputs_[t]], inputs[tappedInputs_[t]] + frames,
                inputs_[t].begin() + long(kept));
    for (size_t t = 0; t < tappedOutputs_.size(); ++t)
      if (const float *out = outputs[tappedOutputs_[t]])
        std::copy(out, out + frames, outputs_[t].begin() + long(kept));
    kept_.store(kept + size_t(frames), std::memory_order_release);
  }

  std::unique_ptr<Driver> inner_;
  std::vector<int> tappedInputs_, tappedOutputs_;
  size_t room_;
  CycleHandler *host_ = nullptr;
  std::vector<bool> hostInputs_;
  std::unique_ptr<bool[]> inputFlags_;
  std::vector<const float *> hostView_;
  std::vector<std::vector<float>> inputs_, outputs_;
  std::atomic<size_t> kept_{0};
};

}  // namespace quorvel::bassasio::testing
