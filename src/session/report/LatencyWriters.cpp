/*
 * Turns a finished latency report into text, either as a nested JSON document or as a CSV table
 * with one line per run. Both walk the buffer sizes and the runs under each; the JSON adds the
 * statistics of each size and the verdict, while the CSV repeats the size's own values on every
 * line of its runs. A round-trip figure that a run did not produce is left out of the JSON and
 * left empty in the CSV, so it cannot be mistaken for a measured zero. The report is only read,
 * and the text is returned to the caller.
 */
#include "LatencyWriters.h"

#include "JsonText.h"
#include "NumberText.h"
#include "ReportJson.h"
#include "Text.h"

namespace quorvel::probe {

namespace {

std::string statusName(const LatencyRun &run) {
  return measure::toString(run.result.status);
}

Json statisticsJson(const Statistics &s) {
  return {{"count", s.count},
          {"mean", s.mean},
          {"minimum", s.minimum},
          {"maximum", s.maximum},
          {"deviation", s.deviation}};
}

// The other inputs the signal came back on, by number.
std::string echoInputs(const LatencyRun &run, char separator) {
  std::vector<std::string> inputs;
  for (const InputEcho &echo : run.echoes) inputs.push_back(number(echo.input));
  return joined(inputs, separator);
}

// One run as an object. The keys set at once are there for failed runs too; those added below
// depend on the run, so a reader has to test for them.
Json runJson(const LatencyRun &run) {
  const measure::RoundTripResult &r = run.result;
  // Json keeps its keys sorted, so the order in which they are set here does not show in the
  // output.
  Json json{{"status", statusName(run)},
            {"polarity", polarityName(r.polarity)},
            {"residual", r.residual},
            {"fineLevel", r.fineLevel},
            {"inputPeak", r.inputPeak},
            {"seconds", run.secondsToResult},
            {"framesAnalysed", static_cast<long long>(r.framesAnalysed)},
            {"xruns", static_cast<long long>(run.xruns)},
            {"quietWaitSeconds", run.quietWaitSeconds},
            {"cycleFrames",
             {{"smallest", run.smallestCycle}, {"largest", run.largestCycle}}}};
  // Without a cycle size the reported latencies are left out along with it: the two keys come
  // together or not at all.
  if (run.frames > 0) {
    json["cycleFramesAtStart"] = run.frames;
    json["reported"] = {{"input", run.reportedInput},
                        {"output", run.reportedOutput}};
  }
  // Holds the latencies as they were at the start, next to the time of the change; the key is
  // missing when no change was recorded.
  if (run.reportedChangedAt)
    json["reportedChanged"] = {{"seconds", *run.reportedChangedAt},
                               {"atStart",
                                {{"input", run.reportedInputAtStart},
                                 {"output", run.reportedOutputAtStart}}}};
  // Exactly one of "measured" and "failure" is written, so either key tells a reader how the run
  // ended.
  if (run.hasFigure()) {
    json["measured"] = {{"frames", r.frames}, {"ms", r.ms}};
    json["extra"] = {{"frames", run.extraFrames}, {"ms", run.extraMs}};
    // From a ratio to parts per million: 0.00002 becomes 20. The CSV scales it the same way.
    json["driftPpm"] = r.drift * 1e6;
    json["figureAtSeconds"] = run.figureAtSeconds();
  } else {
    json["failure"] = run.failure;
  }
  if (!run.echoes.empty()) {
    Json echoes = Json::array();
    for (const InputEcho &echo : run.echoes)
      echoes.push_back(
          {{"channel", echo.input}, {"level", echo.result.fineLevel}});
    json["cameBackOn"] = echoes;
  }
  // Whether the burst differs is told here only when the cross-check was done; the CSV writes 0 or
  // 1 for every run and shows a check not done by an empty burst_peak_frames.
  if (r.crossCheck.done)
    json["crossCheck"] = {
        {"frames", static_cast<long long>(r.crossCheck.delayFrames)},
        {"polarity", polarityName(r.crossCheck.polarity)},
        {"confidence", r.crossCheck.confidence},
        {"differs", r.burstDiffers()}};
  return json;
}

}  // namespace

const char *polarityName(measure::Polarity polarity) {
  switch (polarity) {
    case measure::Polarity::upright:
      return "upright";
    case measure::Polarity::inverted:
      return "inverted";
    default:
      return "unknown";
  }
}

// The CSV's wording: it says "normal" where the JSON says "upright", and the two agree on the
// rest. Readers of either format depend on its own word.
const char *polarityWord(measure::Polarity polarity) {
  return polarity == measure::Polarity::upright ? "normal"
                                                : polarityName(polarity);
}

std::string latencyJson(const LatencyReport &r) {
  Json buffers = Json::array();
  for (const BufferMeasurement &b : r.buffers) {
    Json runs = Json::array();
    for (const LatencyRun &run : b.runs) runs.push_back(runJson(run));
    Json buffer{{"bufferFrames", b.requestedFrames},
                {"started", b.started},
                {"runs", runs},
                {"measured", statisticsJson(b.measured)},
                {"extra", statisticsJson(b.extra)}};
    // Only a size that started gets these keys, which also keeps a sample rate that was never set
    // out of the division. 480 frames at 48000 Hz come to 10 ms.
    if (b.started) {
      buffer["cycleFrames"] = b.frames;
      buffer["sampleRate"] = b.sampleRate;
      buffer["reported"] = {{"input", b.reportedInput},
                            {"output", b.reportedOutput},
                            {"frames", b.reportedTotal()},
                            {"ms", b.reportedTotal() * 1000.0 / b.sampleRate}};
    }
    buffers.push_back(buffer);
  }
  Json json = measuredPathJson(r.device, r.output, r.input);
  json["buffers"] = buffers;
  // Missing when the report has no such change. The reason is added only when the size was not set
  // back, and the server's size below follows the same pattern.
  if (r.preferredSize) {
    json["preferredBufferSize"] = {{"before", r.preferredSize->before},
                                   {"restored", r.preferredSize->restored}};
    if (!r.preferredSize->restored)
      json["preferredBufferSize"]["failure"] = r.preferredSize->failure;
  }
  if (r.serverSize) {
    json["serverBufferSize"] = {{"before", r.serverSize->before},
                                {"restored", r.serverSize->restored}};
    if (!r.serverSize->restored)
      json["serverBufferSize"]["failure"] = r.serverSize->failure;
  }
  json["seconds"] = r.seconds;
  json["exitStatus"] = int(r.verdict.status);
  json["reason"] = r.verdict.reason;
  return jsonText(json);
}

std::string latencyCsv(const LatencyReport &r) {
  // The names have to stay in step with the list joined for each run below, 28 in the same order;
  // nothing checks that they match.
  std::string text =
      "buffer,run,sample_rate,reported_input,reported_output,reported_total,"
      "measured_frames,measured_ms,extra_frames,extra_ms,polarity,status,"
      "residual,fine_level,input_peak,seconds,failure,burst_peak_frames,"
      "burst_differs,frames_analysed,xruns,cycle_frames_smallest,"
      "cycle_frames_largest,server_frames_before,server_frames_restored,"
      "drift_ppm,figure_at_seconds,came_back_on\n";
  // Twelve significant digits, where the JSON writes as many as it takes to read the value back
  // exactly. A third is "0.333333333333" here.
  const auto decimal = [](double value) { return generalNumber(value, 12); };
  for (const BufferMeasurement &b : r.buffers) {
    // A size without runs leaves no line at all, though the JSON still lists it.
    for (std::size_t i = 0; i < b.runs.size(); ++i) {
      const LatencyRun &run = b.runs[i];
      // Decides six fields together: the measured and extra frames and milliseconds, the drift and
      // the time of the figure. Without a figure they are empty, but their commas stay, so the
      // later columns do not shift.
      const bool figure = run.hasFigure();
      // The failure is free text that may hold commas, so it is written in quotes with each quote
      // inside doubled: no "x" becomes "no ""x""". Unlike the JSON, the CSV writes it whenever it
      // is not empty, even beside a figure.
      std::string failure;
      for (const char c : run.failure)
        failure += c == '"' ? "\"\"" : std::string(1, c);
      // Runs are numbered from 1. The server's size belongs to the whole report and is repeated on
      // every line. The inputs in the last field are parted by spaces, as in "3 5", because a
      // comma would start a new column.
      text += joined({number(b.requestedFrames),
                      number(static_cast<long long>(i + 1)),
                      decimal(b.sampleRate),
                      number(b.reportedInput),
                      number(b.reportedOutput),
                      number(b.reportedTotal()),
                      figure ? decimal(run.result.frames) : "",
                      figure ? decimal(run.result.ms) : "",
                      figure ? decimal(run.extraFrames) : "",
                      figure ? decimal(run.extraMs) : "",
                      polarityWord(run.result.polarity),
                      statusName(run),
                      decimal(run.result.residual),
                      decimal(run.result.fineLevel),
                      decimal(run.result.inputPeak),
                      decimal(run.secondsToResult),
                      failure.empty() ? "" : "\"" + failure + "\"",
                      run.result.crossCheck.done
                          ? number(static_cast<long long>(
                                run.result.crossCheck.delayFrames))
                          : "",
                      run.result.burstDiffers() ? "1" : "0",
                      number(static_cast<long long>(run.result.framesAnalysed)),
                      number(static_cast<long long>(run.xruns)),
                      number(run.smallestCycle),
                      number(run.largestCycle),
                      r.serverSize ? number(r.serverSize->before) : "",
                      r.serverSize ? (r.serverSize->restored ? "1" : "0") : "",
                      figure ? decimal(run.result.drift * 1e6) : "",
                      figure ? decimal(run.figureAtSeconds()) : "",
                      echoInputs(run, ' ')},
                     ',') +
              "\n";
    }
  }
  return text;
}

}  // namespace quorvel::probe
