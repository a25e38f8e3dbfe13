/*
 * Turns a finished DropoutReport into text, JSON or CSV, returned as a string for the caller to
 * print. The three formatters only read the report and share no state, so they can be called in
 * any order. They take positions in seconds and the tone's frequency from the same helpers, so a
 * run shows the same figures in each format apart from rounding. A stream that did not start
 * shortens the text and the JSON, while the CSV keeps its "run" line.
 */
#include "DropoutOutput.h"

#include "JsonText.h"
#include "NumberText.h"
#include "ReportJson.h"
#include "Text.h"

namespace quorvel::probe {

namespace {

// Frame 24000 at 48000 Hz gives 0.5. The rate is 0 until a stream has started, and the guard then
// answers 0 instead of dividing by it.
double secondsAt(const DropoutReport &r, std::uint64_t frame) {
  return r.sampleRate > 0 ? double(frame) / r.sampleRate : 0.0;
}

// The rate over the cycle's length: 48000 Hz and 64 frames a cycle give 750 Hz. It is 0 while the
// rate or the period is still 0.
double toneHz(const DropoutReport &r) {
  return r.tonePeriodFrames > 0 ? r.sampleRate / r.tonePeriodFrames : 0.0;
}

std::string whole(std::uint64_t value) { return std::to_string(value); }

// Heading and events both go through here, so the widths stay in step. The last column is left
// unpadded.
std::string eventRow(const std::string &kind, const std::string &frame,
                     const std::string &seconds, const std::string &frames,
                     const std::string &measure) {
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
  // The figures below come from a running stream; without one only the device and its channels are
  // named.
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
  text += "driver xruns: " + whole(r.xruns) + "\n";
  // Equal sizes, which include the initial 0 and 0 when no cycle was seen, print nothing.
  if (r.smallestCycle != r.largestCycle)
    text += "cycles of " + number(r.smallestCycle) + " to " +
            number(r.largestCycle) + " frames: the buffer size changed\n";
  // This counts the events beyond the log's room too, so it can exceed the rows below: 4096 kept
  // and 10 not kept print 4106.
  text += "dropouts: " + whole(r.dropouts()) + "\n";
  if (!r.events.empty())
    text += eventRow("kind", "input frame", "seconds", "frames", "measure");
  for (const measure::DropoutEvent &e : r.events)
    text += eventRow(measure::toString(e.kind), whole(e.frame),
                     fixed(secondsAt(r, e.frame), 4), number(e.frames),
                     fixed(e.measure, 3));
  if (r.eventsNotKept > 0)
    text += "  and " + whole(r.eventsNotKept) + " more, not kept\n";
  return text;
}

std::string dropoutJson(const DropoutReport &r) {
  // Made an array from the start, so a run without events prints an empty array and not null.
  Json events = Json::array();
  for (const measure::DropoutEvent &e : r.events)
    events.push_back({{"kind", measure::toString(e.kind)},
                      {"frame", static_cast<long long>(e.frame)},
                      {"seconds", secondsAt(r, e.frame)},
                      {"frames", static_cast<long long>(e.frames)},
                      {"measure", e.measure}});
  Json json = measuredPathJson(r.device, r.output, r.input);
  json["started"] = r.started;
  json["secondsAsked"] = r.secondsAsked;
  json["exitStatus"] = int(r.verdict.status);
  json["reason"] = r.verdict.reason;
  // Without a stream these keys are left out, so a reader cannot take an initial 0 for a measured
  // one.
  if (r.started) {
    json["bufferFrames"] = r.frames;
    json["sampleRate"] = r.sampleRate;
    json["reported"] = {{"input", r.reportedInput},
                        {"output", r.reportedOutput}};
    json["tone"] = {
        {"periodFrames", static_cast<long long>(r.tonePeriodFrames)},
        {"hz", toneHz(r)}};
    json["framesAnalysed"] = static_cast<long long>(r.framesAnalysed);
    json["secondsAnalysed"] = secondsAt(r, r.framesAnalysed);
    json["locked"] = r.locked;
    // The float is widened exactly, so its rounding shows in the output: 0.1f prints as
    // 0.10000000149011612.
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
      "xruns,cycle_frames_smallest,cycle_frames_largest\n";
  // The last six columns, built once and appended to each line. With the five that come before, a
  // line has the header's eleven; a new column must go into both.
  const std::string run =
      joined({whole(r.tonePeriodFrames), generalNumber(toneHz(r), 12),
              r.locked ? "1" : "0", whole(r.xruns), number(r.smallestCycle),
              number(r.largestCycle)},
             ',');
  text += joined({"run", "0", generalNumber(secondsAt(r, r.framesAnalysed), 12),
                  whole(r.framesAnalysed), generalNumber(r.peak, 12), run},
                 ',') +
          "\n";
  for (const measure::DropoutEvent &e : r.events)
    text += joined({measure::toString(e.kind), whole(e.frame),
                    generalNumber(secondsAt(r, e.frame), 12), number(e.frames),
                    generalNumber(e.measure, 12), run},
                   ',') +
            "\n";
  return text;
}

}  // namespace quorvel::probe
