// The quality command's figures beside an independent analysis of the same
// recording (quality_peer.py: numpy and scipy), each by one name: "thd",
// "h2", "thdn", "noise", "noiseA", "dr", "deviation", "r5000" (the response
// at 5 kHz), "smpte", "ccif", "xt0@1000" (crosstalk from loop 0 at 1 kHz),
// "gain".
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <map>
#include <string>

namespace probe_test {

using Figures = std::map<std::string, double>;

// The probe's --json report; only finite figures.
Figures probeFigures(const QJsonObject &report);

// Runs the peer on the report and its --record file; empty, with `error`
// told, when it could not.
Figures peerFigures(const QByteArray &report, const QString &recording,
                    std::string *error);

}  // namespace probe_test
