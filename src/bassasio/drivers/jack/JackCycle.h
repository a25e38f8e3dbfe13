// One JACK process cycle of a started device: hand the buffers of the
// registered ports to the handler, or play silence when the handler must not
// run. The server picks the cycle size and may change it at any time, so
// every size up to the longest prepared for is served as it comes; a longer
// one plays silence and reports the device lost. Everything a cycle touches
// is set up by prepare(), before the client is activated.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "Driver.h"
#include "Realtime.h"

namespace quorvel::bassasio::jack {

class JackCycle {
 public:
  // One port per channel of the device, null where the channel is not
  // active; the handler takes cycles of up to `longestCycle` frames. May
  // allocate; only while the client is inactive.
  void prepare(int longestCycle, std::vector<jack_port_t *> inputPorts,
               std::vector<jack_port_t *> outputPorts, CycleHandler &handler,
               DriverEvents &events);

  // Cycles call the handler from the next one on.
  void startHandler();
  // Cycles play silence from now on; returns once no cycle is inside the
  // handler, so the handler may go away.
  void stopHandler();
  // After jack_deactivate: no cycle runs any more; the ports may go.
  void finish();

  // The size of the last cycle, 0 before the first.
  int lastCycleFrames() const {
    return int(lastFrames_.load(std::memory_order_relaxed));
  }

  // Counts every cycle the server runs while prepared: it stops moving
  // when the server does.
  const std::atomic<std::uint64_t> &cycleCount() const { return cycles_; }

  const std::vector<jack_port_t *> &inputPorts() const { return inputPorts_; }
  const std::vector<jack_port_t *> &outputPorts() const { return outputPorts_; }

  // The process callback; `cycle` is the JackCycle.
  static int process(jack_nframes_t frames,
                     void *cycle) noexcept QUORVEL_NONBLOCKING;

 private:
  enum class Mode { idle, silent, relaying };

  void run(jack_nframes_t frames) noexcept QUORVEL_NONBLOCKING;
  void silenceOutputs(jack_nframes_t frames) noexcept QUORVEL_NONBLOCKING;

  std::atomic<Mode> mode_{Mode::idle};
  // Set while a cycle may be inside the handler; its last release also
  // hands the cycle's reads back to the thread that waits for it.
  std::atomic<bool> inCycle_{false};
  std::atomic<jack_nframes_t> lastFrames_{0};
  std::atomic<std::uint64_t> cycles_{0};
  bool reportedTooLong_ = false;  // the process thread's own

  jack_nframes_t longestCycle_ = 0;
  CycleHandler *handler_ = nullptr;
  DriverEvents *events_ = nullptr;
  std::vector<jack_port_t *> inputPorts_, outputPorts_;
  std::vector<const float *> inputBuffers_;
  std::vector<float *> outputBuffers_;
};

}  // namespace quorvel::bassasio::jack
