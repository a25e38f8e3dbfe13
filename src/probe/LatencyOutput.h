// The latency command's output: text, JSON or CSV.
#pragma once

#include <QByteArray>

#include "LatencyResults.h"

namespace quorvel::probe {

QByteArray latencyText(const LatencyReport &report);
QByteArray latencyJson(const LatencyReport &report);
QByteArray latencyCsv(const LatencyReport &report);

const char *polarityName(measure::Polarity polarity);

}  // namespace quorvel::probe
