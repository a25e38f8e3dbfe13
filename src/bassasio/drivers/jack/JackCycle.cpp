#include "JackCycle.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace quorvel::bassasio::jack {

void JackCycle::prepare(int longestCycle, std::vector<jack_port_t *> inputPorts,
                        std::vector<jack_port_t *> outputPorts,
                        CycleHandler &handler, DriverEvents &events) {
  longestCycle_ = jack_nframes_t(longestCycle);
  handler_ = &handler;
  events_ = &events;
  reportedTooLong_ = false;
  lastFrames_.store(0, std::memory_order_relaxed);
  inputPorts_ = std::move(inputPorts);
  outputPorts_ = std::move(outputPorts);
  inputBuffers_.assign(inputPorts_.size(), nullptr);
  outputBuffers_.assign(outputPorts_.size(), nullptr);
  // Publishes everything above to the process thread.
  mode_.store(Mode::silent, std::memory_order_release);
}

void JackCycle::startHandler() {
  mode_.store(Mode::relaying, std::memory_order_release);
}

void JackCycle::stopHandler() {
  // Sequentially consistent with the cycle's own flag and mode accesses: a
  // cycle either sees the new mode or has raised its flag before this reads
  // it, so the wait below cannot miss a cycle inside the handler.
  mode_.store(Mode::silent, std::memory_order_seq_cst);
  while (inCycle_.load(std::memory_order_seq_cst)) std::this_thread::yield();
}

void JackCycle::finish() {
  mode_.store(Mode::idle, std::memory_order_relaxed);
  // Pairs with the release at the end of the last cycle.
  (void)inCycle_.load(std::memory_order_acquire);
  handler_ = nullptr;
}

int JackCycle::process(jack_nframes_t frames, void *cycle) noexcept {
  auto &self = *static_cast<JackCycle *>(cycle);
  self.inCycle_.store(true, std::memory_order_seq_cst);
  const Mode mode = self.mode_.load(std::memory_order_seq_cst);
  if (mode != Mode::idle) {
    // events_ is set by prepare(), which the mode publishes.
    const DriverEvents::CycleScope inCycle(*self.events_);
    self.lastFrames_.store(frames, std::memory_order_relaxed);
    self.cycles_.fetch_add(1, std::memory_order_relaxed);
    if (mode == Mode::relaying && frames <= self.longestCycle_) {
      self.run(frames);
    } else {
      self.silenceOutputs(frames);
      // Far beyond any server's largest period; the relay cannot go on.
      if (mode == Mode::relaying && !self.reportedTooLong_) {
        self.reportedTooLong_ = true;
        self.events_->deviceLost("buffer size too large");
      }
    }
  }
  self.inCycle_.store(false, std::memory_order_release);
  return 0;
}

void JackCycle::run(jack_nframes_t frames) noexcept {
  for (std::size_t c = 0; c < inputPorts_.size(); ++c)
    inputBuffers_[c] = inputPorts_[c]
                           ? static_cast<const float *>(
                                 jack_port_get_buffer(inputPorts_[c], frames))
                           : nullptr;
  for (std::size_t c = 0; c < outputPorts_.size(); ++c)
    outputBuffers_[c] = outputPorts_[c]
                            ? static_cast<float *>(
                                  jack_port_get_buffer(outputPorts_[c], frames))
                            : nullptr;
  handler_->processCycle(int(frames), inputBuffers_.data(),
                         outputBuffers_.data());
}

void JackCycle::silenceOutputs(jack_nframes_t frames) noexcept {
  for (jack_port_t *port : outputPorts_)
    if (port) {
      auto *buffer = static_cast<float *>(jack_port_get_buffer(port, frames));
      std::fill(buffer, buffer + frames, 0.f);
    }
}

}  // namespace quorvel::bassasio::jack
