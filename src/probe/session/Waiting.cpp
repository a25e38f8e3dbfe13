/*
 * Polls in short sleeps until the time is up, cancel is set or the session reports a loss.
 */
#include "Waiting.h"

#include <QThread>

namespace quorvel::probe {

std::optional<QString> waitWatching(const DeviceSession &session,
                                    double seconds,
                                    const std::atomic<bool> *cancel) {
  QElapsedTimer timer;
  timer.start();
  while (timer.nsecsElapsed() < qint64(seconds * 1e9)) {
    if (cancel && cancel->load(std::memory_order_relaxed))
      return QString(kCancelled);
    if (auto lost = session.lost()) return lost;
    QThread::msleep(kPollMilliseconds);
  }
  // Catches a loss during the last sleep, and is the only check when seconds is 0.
  return session.lost();
}

}  // namespace quorvel::probe
