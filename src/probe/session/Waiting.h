// Waiting on the control thread while the device runs, watching for it to
// stop by itself.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <optional>

#include "DeviceSession.h"

namespace quorvel::probe {

inline constexpr int kPollMilliseconds = 10;
// The reason a run gives when `cancel` ended it.
inline constexpr const char *kCancelled = "cancelled";

// Waits `seconds`; the reason if the device was lost meanwhile, or
// kCancelled as soon as `cancel` (when given) is set.
std::optional<QString> waitWatching(const DeviceSession &session,
                                    double seconds,
                                    const std::atomic<bool> *cancel = nullptr);

}  // namespace quorvel::probe
