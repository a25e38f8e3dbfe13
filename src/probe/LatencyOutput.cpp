/*
 * Turns a LatencyReport into an aligned table for reading: a line naming the device and channels,
 * a title row, then a row for each run of each buffer size. Under a row come indented notes where
 * its figure needs a caveat. The note helpers return either a complete line with its newline or an
 * empty string, so latencyText appends them without asking. Lines about buffer sizes put back
 * close the text, and appear only where the report carries such a change. Nothing is measured or
 * kept here.
 */
#include "LatencyOutput.h"

#include <cmath>

#include "LatencyWriters.h"
#include "NumberText.h"
#include "Text.h"

namespace quorvel::probe {

namespace {

std::string channelLabel(const std::vector<std::string> &names, int channel) {
  // A channel past the end of the names is shown by its number alone: with one name, channel 0
  // gets it in quotes and channel 1 is just 1.
  return channel < int(names.size())
             ? number(channel) + " \"" + nameOf(names, channel) + "\""
             : number(channel);
}

std::string header(const LatencyReport &r) {
  return r.device.summary.name + " (" + r.device.summary.driver + "): output " +
         channelLabel(r.device.outputs, r.output) + " -> input " +
         channelLabel(r.device.inputs, r.input) + "\n";
}

std::string statusName(const LatencyRun &run) {
  return measure::toString(run.result.status);
}

// Beside a figure whose loop drifts: by how much, and when the figure holds.
std::string driftNote(const LatencyRun &run) {
  // Below half a ppm it is within what the first figure can tell.
  if (!run.hasFigure() || std::fabs(run.result.drift * 1e6) < 0.5) return {};
  // The drift is a ratio, so 0.0000123 is told as 12.3 ppm. The six blanks and two spaces put the
  // note under the second column of the table.
  return padded("", 6) + "  drifts " + signedFixed(run.result.drift * 1e6, 1) +
         " ppm: the figure holds for " + fixed(run.figureAtSeconds(), 3) +
         " s into the signal\n";
}

std::string msOf(double frames, double rate) {
  // Without a positive rate there is no time to tell, and the division would give none. 256 frames
  // at 48000 Hz give 5.333.
  return rate > 0 ? fixed(frames * 1000.0 / rate, 3) : std::string("?");
}

// Beside a figure the burst's peak disagrees with: where it lies.
std::string burstNote(const LatencyRun &run) {
  const measure::RoundTripResult &r = run.result;
  if (!run.hasFigure() || !r.burstDiffers()) return {};
  // The sign picks the word and the size is printed without it: a figure of 480.25 frames with the
  // burst's peak at 478 gives 2.250 frames before.
  const double before = r.frames - double(r.crossCheck.delayFrames);
  return padded("", 6) + "  the burst peaks at " +
         number(static_cast<long long>(r.crossCheck.delayFrames)) +
         " frames, " + fixed(std::fabs(before), 3) + " frames " +
         (before > 0 ? "before" : "after") +
         " the figure: the loop's delay depends on frequency (it filters); "
         "the figure is its delay at fs/16\n";
}

// Beside a run whose reported latency changed while it ran (a driver's
// figures that settle after Start): what it was, and when it changed.
std::string reportedNote(const LatencyRun &run) {
  if (!run.reportedChangedAt) return {};
  const auto figures = [](int input, int output) {
    // The same form as the table's reported column, total first, so that the two can be compared
    // by eye.
    return number(input + output) + " (" + number(input) + " + " +
           number(output) + ")";
  };
  return padded("", 6) + "  reported latency changed " +
         fixed(*run.reportedChangedAt, 2) + " s after Start, from " +
         figures(run.reportedInputAtStart, run.reportedOutputAtStart) + " to " +
         figures(run.reportedInput, run.reportedOutput) +
         " frames: the extra is told against the latter\n";
}

// Where a sweep set the server's sizes: what it found and whether it set
// that back.
std::string serverSizeLine(const ServerSizeChange &change) {
  const std::string size = number(change.before) + " frames";
  // The failure's reason is told only where the size was not put back.
  return change.restored
             ? "server buffer size restored to " + size +
                   ", as it was before the sweep\n"
             : "server buffer size NOT restored to " + size +
                   " (as it was before the sweep): " + change.failure + "\n";
}

std::string row(const std::string &buffer, const std::string &reported,
                const std::string &measured, const std::string &extra,
                const std::string &verdict) {
  // The note lines begin with the same six blanks and two spaces as this first column; a change of
  // its width has to be made there too. The verdict comes last and unpadded, so a long failure
  // text shifts no other column.
  return padded(buffer, 6) + "  " + padded(reported, -30) + "  " +
         padded(measured, -30) + "  " + padded(extra, -30) + "  " + verdict +
         "\n";
}

}  // namespace

std::string latencyText(const LatencyReport &r) {
  std::string text = header(r);
  text += row("buffer", "reported (in + out)", "measured", "extra",
              "polarity / status");
  for (const BufferMeasurement &b : r.buffers) {
    // A buffer size that never started has no latency figures to show, so a dash stands in for
    // them.
    const std::string reported =
        b.started ? number(b.reportedTotal()) + " (" + number(b.reportedInput) +
                        " + " + number(b.reportedOutput) + ") " +
                        msOf(b.reportedTotal(), b.sampleRate) + " ms"
                  : std::string("-");
    // Rows come from the runs alone, so a buffer size without runs adds nothing to the table.
    for (std::size_t i = 0; i < b.runs.size(); ++i) {
      const LatencyRun &run = b.runs[i];
      // What a run with neither a figure nor a failure text shows: dashes, and its status as the
      // verdict.
      std::string measured = "-", extra = "-", verdict = statusName(run);
      if (run.hasFigure()) {
        measured = fixed(run.result.frames, 3) + " fr " +
                   fixed(run.result.ms, 3) + " ms";
        extra = signedFixed(run.extraFrames, 3) + " fr " +
                signedFixed(run.extraMs, 3) + " ms";
        verdict = std::string(polarityWord(run.result.polarity)) + ", " +
                  statusName(run);
      } else if (!run.failure.empty()) {
        verdict = run.failure;
      }
      // Only a size's first row carries the size and the reported latency; blanks below it mean
      // the same buffer.
      text += row(i == 0 ? number(b.requestedFrames) : "",
                  i == 0 ? reported : "", measured, extra, verdict);
      text += burstNote(run);
      text += driftNote(run);
      text += reportedNote(run);
    }
    // A summary needs repeated runs and at least one measurement counted. The count may be lower
    // than the number of runs, which is why both are told, as in 3 of 5 runs.
    if (b.runs.size() > 1 && b.measured.count > 0)
      text += padded("", 6) + "  " + number(b.measured.count) + " of " +
              number(static_cast<long long>(b.runs.size())) + " runs: mean " +
              fixed(b.measured.mean, 3) + ", min " +
              fixed(b.measured.minimum, 3) + ", max " +
              fixed(b.measured.maximum, 3) + ", sd " +
              fixed(b.measured.deviation, 4) + " frames\n";
  }
  if (r.serverSize) text += serverSizeLine(*r.serverSize);
  if (r.preferredSize)
    text += r.preferredSize->restored
                ? "buffer size set back to " + number(r.preferredSize->before) +
                      " frames, the size the device preferred before the "
                      "sweep\n"
                : "buffer size NOT set back to " +
                      number(r.preferredSize->before) +
                      " frames (the size the device preferred before the "
                      "sweep): " +
                      r.preferredSize->failure + "\n";
  return text;
}

}  // namespace quorvel::probe
