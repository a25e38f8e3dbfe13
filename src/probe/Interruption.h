// Ctrl+C (SIGINT) or SIGTERM while a latency command measures cancels it
// as the window's cancel does: the device is stopped and a server's buffer
// size set back before the probe ends. A second one ends the probe at once.
#pragma once

#include <atomic>

namespace quorvel::probe {

class InterruptionCancels {
 public:
  InterruptionCancels();
  // The default handling again.
  ~InterruptionCancels();
  InterruptionCancels(const InterruptionCancels &) = delete;
  InterruptionCancels &operator=(const InterruptionCancels &) = delete;

  // Set by the signal.
  const std::atomic<bool> *flag() const;
  bool interrupted() const;
};

}  // namespace quorvel::probe
