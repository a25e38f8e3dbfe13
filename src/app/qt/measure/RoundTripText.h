// The round trip in the window's words and numbers (the user's decimal
// separator, three places): the log's result lines and the sweep table's
// cells.
#pragma once

#include <QString>
#include <string>

#include "LatencyResults.h"

// The session's text (device names among it: the host's 8-bit text).
QString fromSession(const std::string &text);

// Why a run has no figure, in the probe's words.
QString whyNotMeasured(const quorvel::probe::LatencyRun &run);

// The one result line of a buffer size's first run: its figure beside the
// reported one, the signed extra latency and the polarity, or the reason.
struct RoundTripLine {
  QString text;
  bool measured = false;
};
RoundTripLine roundTripLine(const quorvel::probe::BufferMeasurement &buffer);

// After a sweep that set the server's sizes: that the size the server had is
// set back (`measured` true), or why not.
RoundTripLine serverSizeLine(const quorvel::probe::ServerSizeChange &change);

// "+12.370", "-0.500", "0.000".
QString formatSigned(double value, int decimals);
// "normal" or "inverted".
QString polarityWord(quorvel::measure::Polarity polarity);
// The size the device ran at, or the one asked for if it never started.
int framesOf(const quorvel::probe::BufferMeasurement &buffer);
double msOf(double frames, double sampleRate);
