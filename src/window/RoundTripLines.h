// The round trip in the window's words and numbers (the user's decimal
// separator, three places): the log's result lines and the sweep table's
// cells.
#pragma once

#include <string>

#include "Figures.h"
#include "LatencyResults.h"

namespace quorvel::window {

// Why a run has no figure, in the probe's words.
std::string whyNotMeasured(const probe::LatencyRun &run);

// The one result line of a buffer size's first run: its figure beside the
// reported one, the signed extra latency and the polarity, or the reason.
struct RoundTripLine {
  std::string text;
  bool measured = false;
};
RoundTripLine roundTripLine(const probe::BufferMeasurement &buffer,
                            const Figures &figures);

// After a sweep that set the server's sizes: that the size the server had is
// set back (`measured` true), or why not.
RoundTripLine serverSizeLine(const probe::ServerSizeChange &change);

// "normal" or "inverted".
const char *polarityWord(measure::Polarity polarity);
// The size the device ran at, or the one asked for if it never started.
int framesOf(const probe::BufferMeasurement &buffer);
double msOf(double frames, double sampleRate);

}  // namespace quorvel::window
