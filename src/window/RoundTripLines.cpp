/*
 * Words the results of round-trip measurements and of restoring the server's buffer size as log
 * lines, each paired with a flag that tells success from failure.
 */
#include "RoundTripLines.h"

using quorvel::probe::BufferMeasurement;
using quorvel::probe::LatencyRun;

namespace quorvel::window {

std::string whyNotMeasured(const LatencyRun &run) {
  // A failure text recorded for the run takes precedence; the result's status is worded only when
  // there is none.
  return run.failure.empty() ? measure::toString(run.result.status)
                             : run.failure;
}

const char *polarityWord(measure::Polarity polarity) {
  return polarity == measure::Polarity::inverted ? "inverted" : "normal";
}

int framesOf(const BufferMeasurement &buffer) {
  return buffer.started ? buffer.frames : buffer.requestedFrames;
}

double msOf(double frames, double sampleRate) {
  // 480 frames at 48000 Hz give 10 ms; a rate of zero or less gives 0 rather than a division by
  // zero.
  return sampleRate > 0 ? frames * 1000.0 / sampleRate : 0.0;
}

RoundTripLine roundTripLine(const BufferMeasurement &buffer,
                            const Figures &figures) {
  const std::string at =
      ". Round trip at " + Figures::count(framesOf(buffer)) + " frames";
  // This must come before front(), which is undefined on an empty vector. The flag is left out
  // here and below, so measured keeps its default of false.
  if (buffer.runs.empty())
    return {at + " not measured : the device did not start"};
  const LatencyRun &run = buffer.runs.front();
  if (!run.hasFigure()) return {at + " not measured : " + whyNotMeasured(run)};
  const double reported = buffer.reportedTotal();
  return {at + " : " + figures.milliseconds(run.result.ms) + " (" +
              figures.fixed(run.result.frames, 3) + " frames), reported " +
              figures.milliseconds(msOf(reported, buffer.sampleRate)) + " (" +
              Figures::count(buffer.reportedTotal()) + " frames), extra " +
              figures.signedFixed(run.extraFrames, 3) + " frames (" +
              figures.signedFixed(run.extraMs, 3) + " ms), polarity " +
              polarityWord(run.result.polarity),
          true};
}

RoundTripLine serverSizeLine(const probe::ServerSizeChange &change) {
  const std::string size = Figures::count(change.before) + " frames";
  if (change.restored)
    return {". Server buffer size set back to " + size, true};
  // The size named is the one from before the change, in both outcomes.
  return {
      ". Server buffer size not set back to " + size + " : " + change.failure,
      false};
}

}  // namespace quorvel::window
