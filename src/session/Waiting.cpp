/*
 * Waits on a running device in short polls, until the time is up, the device is lost or the run is
 * cancelled.
 */
#include "Waiting.h"

#include <thread>

namespace quorvel::probe {

void pollPause() { std::this_thread::sleep_for(kPollInterval); }

std::optional<std::string> waitWatching(const DeviceSession &session,
                                        double seconds,
                                        const std::atomic<bool> *cancel) {
  const Stopwatch timer;
  while (timer.seconds() < seconds) {
    if (cancel && cancel->load(std::memory_order_relaxed))
      return std::string(kCancelled);
    if (auto lost = session.lost()) return lost;
    pollPause();
  }
  // Asked once more, so that a loss during the last pause, or with a wait of 0 seconds, is still
  // reported.
  return session.lost();
}

}  // namespace quorvel::probe
