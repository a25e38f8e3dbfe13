// The figure a peer tool (jack_iodelay, alsa_delay) prints for the loop a
// test measures, to hold Quorvel's against in the same run.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace quorvel::testing {

// Runs `program` line-buffered, calls `wire` once it started (to connect
// its ports; false gives up), then reads until `wanted` lines match `line`
// and answers the last one's first capture. Null if it never got there.
std::optional<double> peerFigure(const QString &program,
                                 const QStringList &arguments,
                                 const QRegularExpression &line,
                                 const std::function<bool()> &wire = {},
                                 int wanted = 3);

}  // namespace quorvel::testing
