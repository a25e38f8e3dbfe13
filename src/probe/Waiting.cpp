/*
 * Sleeps in short steps until the time is up, asking the session before each one, so a loss ends
 * the wait early.
 */
#include "Waiting.h"

#include <QThread>

namespace quorvel::probe {

std::optional<QString> waitWatching(const DeviceSession &session,
                                    double seconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.nsecsElapsed() < qint64(seconds * 1e9)) {
    if (auto lost = session.lost()) return lost;
    QThread::msleep(kPollMilliseconds);
  }
  // Catches a loss during the last sleep.
  return session.lost();
}

}  // namespace quorvel::probe
