// The round trip's words and numbers in Qt's strings, for the sweep dialog:
// the presenter's texts with the user's decimal separator.
#pragma once

#include <QString>
#include <string>

#include "LatencyResults.h"
#include "RoundTripLines.h"

// The session's text (device names among it), which is UTF-8.
QString fromSession(const std::string &text);
// Why a run has no figure, in the probe's words.
QString whyNotMeasured(const quorvel::probe::LatencyRun &run);
// "+12.370", "-0.500", "0.000".
QString formatSigned(double value, int decimals);
// "normal" or "inverted".
QString polarityWord(quorvel::measure::Polarity polarity);

using quorvel::window::framesOf;
using quorvel::window::msOf;
