/*
 * Turns a dropout report into text, JSON or CSV; the functions only build strings and leave the
 * report as it is. Small helpers convert frames to seconds and periods to hertz, giving 0 where
 * the divisor is unknown, so the three forms agree on derived figures. They differ on a run that
 * never started: the text stops after the path, the JSON leaves the measurements out, and the CSV
 * still writes its run row. Silence has no level in dBFS, so it becomes null in JSON and an empty
 * field in CSV.
 */
#include "DropoutOutput.h"

#include <cmath>

#include "JsonText.h"
#include "NumberText.h"
#include "ReportJson.h"
#include "Text.h"

namespace quorvel::probe {

namespace {

double secondsAt(const DropoutReport &r, std::uint64_t frame) {
  // Frame 96000 at 48000 Hz is 2 seconds; an unknown rate gives 0 rather than a division by zero.
  return r.sampleRate > 0 ? double(frame) / r.sampleRate : 0.0;
}

double toneHz(const DropoutReport &r) {
  return r.tonePeriodFrames > 0 ? r.sampleRate / r.tonePeriodFrames : 0.0;
}

// For a period other than the one finally used, such as that of a first tone that did not come
// back.
double toneHzOf(const DropoutReport &r, std::uint32_t period) {
  return period > 0 ? r.sampleRate / period : 0.0;
}

std::string whole(std::uint64_t value) { return std::to_string(value); }

// A level in dBFS as JSON: null for silence, where the log has no value.
Json dbfsJson(double level) {
  // Full scale, 1.0, is 0 dBFS and 0.5 is about -6.02.
  return level > 0 ? Json(20.0 * std::log10(level)) : Json();
}

// A dropped or added size known only modulo the tone's period says so.
std::string sizeText(const measure::DropoutEvent &e) {
  // "10 mod 48" means the span may be 10 frames, or 58, or 106, and so on; a modulo of zero marks
  // a size known outright.
  return e.moduloFrames > 0
             ? number(e.frames) + " mod " + number(e.moduloFrames)
             : number(e.frames);
}

// The loop as the detector saw it: its level, the noise under it, the
// smallest click that shows, the drift, and whether sizes are whole.
std::string loopText(const DropoutReport &r) {
  // Written this way round so that a level that is not a number also leaves the whole passage out.
  if (!(r.level > 0)) return {};
  std::string text =
      "loop: tone back at " + dbfs(r.level) + " dBFS, noise floor " +
      dbfs(r.noiseFloor) + " dBFS RMS, threshold " + dbfs(r.threshold) +
      " dBFS: clicks from " + dbfs(r.smallestClick) + " dBFS show; drifts " +
      signedFixed(r.driftPpm, 1) + " ppm\n";
  if (r.moduloFrames > 0)
    text +=
        "no weak tone came back (the loop is band-limited): sizes of "
        "dropped and added spans are known only modulo " +
        number(r.moduloFrames) + " frames\n";
  return text;
}

std::string eventRow(const std::string &kind, const std::string &frame,
                     const std::string &seconds, const std::string &frames,
                     const std::string &measure) {
  // The heading and the events both come through here, so their columns share the same widths.
  return "  " + padded(kind, -11) + "  " + padded(frame, 12) + "  " +
         padded(seconds, 10) + "  " + padded(frames, 7) + "  " + measure + "\n";
}

}  // namespace

std::string dropoutText(const DropoutReport &r) {
  std::string text = r.device.summary.name + " (" + r.device.summary.driver +
                     "): output " + number(r.output) + " \"" +
                     nameOf(r.device.outputs, r.output) + "\" -> input " +
                     number(r.input) + " \"" +
                     nameOf(r.device.inputs, r.input) + "\"\n";
  // Nothing below has a measured value yet, so only the device and the path are named.
  if (!r.started) return text;
  text += "buffer " + number(r.frames) + " frames at " +
          fixedDecimals(r.sampleRate, 0) + " Hz, reported round trip " +
          number(r.reportedInput + r.reportedOutput) + " (" +
          number(r.reportedInput) + " + " + number(r.reportedOutput) +
          ") frames\n";
  text += "tone " + fixed(toneHz(r), 3) + " Hz (" + whole(r.tonePeriodFrames) +
          " frames a cycle), listened " +
          fixed(secondsAt(r, r.framesAnalysed), 3) + " s, input peak " +
          dbfs(r.peak) + " dBFS" + (r.locked ? "" : ", no tone came back") +
          "\n";
  // Nonzero only when an earlier tone was given up; the tone in the line above is then its
  // replacement.
  if (r.firstTonePeriodFrames > 0)
    text += "(chosen: the " + fixed(toneHzOf(r, r.firstTonePeriodFrames), 3) +
            " Hz tone did not come back)\n";
  text += loopText(r);
  text += "driver xruns: " + whole(r.xruns) + "\n";
  // Equal extremes mean the buffer size held, and the line is left out.
  if (r.smallestCycle != r.largestCycle)
    text += "cycles of " + number(r.smallestCycle) + " to " +
            number(r.largestCycle) + " frames: the buffer size changed\n";
  text += "dropouts: " + whole(r.dropouts()) + "\n";
  if (!r.events.empty())
    text += eventRow("kind", "input frame", "seconds", "frames", "measure");
  for (const measure::DropoutEvent &e : r.events)
    text += eventRow(measure::toString(e.kind), whole(e.frame),
                     fixed(secondsAt(r, e.frame), 4), sizeText(e),
                     fixed(e.measure, 3));
  // The table holds only the events that were kept, so its length alone may understate what
  // happened.
  if (r.eventsNotKept > 0)
    text += "  and " + whole(r.eventsNotKept) + " more, not kept\n";
  return text;
}

std::string dropoutJson(const DropoutReport &r) {
  // Built in any case but attached only for a run that started.
  Json events = Json::array();
  for (const measure::DropoutEvent &e : r.events)
    events.push_back(
        {{"kind", measure::toString(e.kind)},
         {"frame", static_cast<long long>(e.frame)},
         {"seconds", secondsAt(r, e.frame)},
         {"frames", static_cast<long long>(e.frames)},
         {"measure", e.measure},
         {"moduloFrames", static_cast<long long>(e.moduloFrames)}});
  Json json = measuredPathJson(r.device, r.output, r.input);
  json["started"] = r.started;
  json["secondsAsked"] = r.secondsAsked;
  json["exitStatus"] = int(r.verdict.status);
  json["reason"] = r.verdict.reason;
  // Keys are absent, not zero, when the run never started, so a reader has to look at "started"
  // before using them.
  if (r.started) {
    json["bufferFrames"] = r.frames;
    json["sampleRate"] = r.sampleRate;
    json["reported"] = {{"input", r.reportedInput},
                        {"output", r.reportedOutput}};
    json["tone"] = {
        {"periodFrames", static_cast<long long>(r.tonePeriodFrames)},
        {"hz", toneHz(r)}};
    if (r.firstTonePeriodFrames > 0)
      json["tone"]["insteadOfHz"] = toneHzOf(r, r.firstTonePeriodFrames);
    json["levelDbfs"] = dbfsJson(r.level);
    json["noiseFloorDbfs"] = dbfsJson(r.noiseFloor);
    json["thresholdDbfs"] = dbfsJson(r.threshold);
    json["smallestClickDbfs"] = dbfsJson(r.smallestClick);
    json["driftPpm"] = r.driftPpm;
    json["sizesModuloFrames"] = static_cast<long long>(r.moduloFrames);
    json["framesAnalysed"] = static_cast<long long>(r.framesAnalysed);
    json["secondsAnalysed"] = secondsAt(r, r.framesAnalysed);
    json["locked"] = r.locked;
    // A linear amplitude, unlike the levels above, which are in dBFS: a peak of 0.5 is written as
    // 0.5.
    json["inputPeak"] = double(r.peak);
    json["xruns"] = static_cast<long long>(r.xruns);
    json["cycleFrames"] = {{"smallest", r.smallestCycle},
                           {"largest", r.largestCycle}};
    json["dropouts"] = static_cast<long long>(r.dropouts());
    json["events"] = events;
    json["eventsNotKept"] = static_cast<long long>(r.eventsNotKept);
  }
  return jsonText(json);
}

std::string dropoutCsv(const DropoutReport &r) {
  // Every line carries the run's own figures; the first, of kind "run",
  // covers the whole run (frames analysed, the input's peak), so a clean
  // run is more than a header.
  std::string text =
      "kind,frame,seconds,frames,measure,tone_period_frames,tone_hz,locked,"
      "xruns,cycle_frames_smallest,cycle_frames_largest,level_dbfs,"
      "noise_floor_dbfs,threshold_dbfs,drift_ppm,modulo_frames\n";
  // An amplitude of 0.1 becomes -20; silence leaves the field empty but keeps its comma, so later
  // columns do not shift.
  const auto level = [](double value) {
    return value > 0 ? generalNumber(20.0 * std::log10(value), 6)
                     : std::string();
  };
  // The ten columns from tone_period_frames to drift_ppm, in the header's order, built once and
  // repeated on each row. A column added here must go into the header at the same place.
  const std::string run =
      joined({whole(r.tonePeriodFrames), generalNumber(toneHz(r), 12),
              r.locked ? "1" : "0", whole(r.xruns), number(r.smallestCycle),
              number(r.largestCycle), level(r.level), level(r.noiseFloor),
              level(r.threshold), generalNumber(r.driftPpm, 6)},
             ',');
  // In this row "seconds" is the length of the run and the last column is the loop's modulo.
  text += joined({"run", "0", generalNumber(secondsAt(r, r.framesAnalysed), 12),
                  whole(r.framesAnalysed), generalNumber(r.peak, 12), run,
                  number(r.moduloFrames)},
                 ',') +
          "\n";
  // Here "seconds" is when the event happened, not how long it lasted, and the modulo is the
  // event's own, which is why it is kept out of the shared part.
  for (const measure::DropoutEvent &e : r.events)
    text += joined({measure::toString(e.kind), whole(e.frame),
                    generalNumber(secondsAt(r, e.frame), 12), number(e.frames),
                    generalNumber(e.measure, 12), run, number(e.moduloFrames)},
                   ',') +
            "\n";
  return text;
}

}  // namespace quorvel::probe
