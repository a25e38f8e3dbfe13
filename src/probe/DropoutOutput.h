// The dropouts command's output: text, JSON or CSV (one line per event).
#pragma once

#include <QByteArray>

#include "DropoutResults.h"

namespace quorvel::probe {

QByteArray dropoutText(const DropoutReport &report);
QByteArray dropoutJson(const DropoutReport &report);
QByteArray dropoutCsv(const DropoutReport &report);

}  // namespace quorvel::probe
