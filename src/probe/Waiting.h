// Waiting on the control thread while the device runs, watching for it to
// stop by itself.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <optional>

#include "DeviceSession.h"

namespace quorvel::probe {

inline constexpr int kPollMilliseconds = 10;

// Waits `seconds`; the reason if the device was lost meanwhile.
std::optional<QString> waitWatching(const DeviceSession &session,
                                    double seconds);

}  // namespace quorvel::probe
