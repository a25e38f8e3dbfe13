/*
 * Writes a CableMap as text, JSON or CSV. Each form walks the outputs in the map's order and,
 * within an output, the inputs it reached; an output that reached none still gets its line or
 * entry. Text and JSON list the crossed pairs after the outputs and look up the inputs by output
 * number, while CSV, having only rows, names the other output of the pair in each row. Round trip
 * figures are written only for an echo that has them.
 */
#include "MapOutput.h"

#include <cmath>

#include "JsonText.h"
#include "LatencyOutput.h"
#include "NumberText.h"
#include "Text.h"

namespace quorvel::probe {

namespace {

std::string channelText(const char *what, const std::vector<std::string> &names,
                        int channel) {
  return std::string(what) + " " + number(channel) + " \"" +
         nameOf(names, channel) + "\"";
}

std::string statusName(const InputEcho &echo) {
  return measure::toString(echo.result.status);
}

std::string gainText(const measure::RoundTripResult &result) {
  const double gain = loopGainDb(result);
  // A gain that is not finite has no decimals to print, so the text says -inf; JSON and CSV leave
  // it out instead.
  return std::isfinite(gain) ? signedFixed(gain, 1) : std::string("-inf");
}

// The output the crossed pair sets `output` against, or -1.
int crossedWith(const CableMap &map, int output) {
  // A pair counts from both sides: with outputs 1 and 2 crossed, 1 gives 2 and 2 gives 1. The
  // first pair that holds the output decides.
  for (const CrossedPair &pair : map.crossed) {
    if (pair.first == output) return pair.second;
    if (pair.second == output) return pair.first;
  }
  return -1;
}

// The input an output is taken to lead to: the first in its reached list, so the order of that
// list matters here. It is -1 where the output is not in the map or reached nothing.
int reachedInput(const CableMap &map, int output) {
  for (const OutputReach &reach : map.outputs)
    if (reach.output == output && !reach.reached.empty())
      return reach.reached.front().input;
  return -1;
}

// Quotes the whole field, so that commas and line breaks in a device's channel name stay inside
// it, and doubles each quote within: 5" mic becomes "5"" mic".
std::string csvText(const std::string &text) {
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? "\"\"" : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::string mapText(const CableMap &map) {
  std::string text = map.device.summary.name + " (" +
                     map.device.summary.driver + "): loop and cable map at " +
                     number(map.bufferFrames) + " frames, " +
                     generalNumber(map.sampleRate, 12) + " Hz\n";
  for (const OutputReach &reach : map.outputs) {
    const std::string from =
        channelText("output", map.device.outputs, reach.output) + " -> ";
    // A failure explains why nothing was reached, so it takes the place of the plain no input.
    if (reach.reached.empty())
      text +=
          from + (reach.failure.empty() ? "no input" : reach.failure) + "\n";
    for (const InputEcho &echo : reach.reached) {
      const measure::RoundTripResult &r = echo.result;
      std::string line =
          from + channelText("input", map.device.inputs, echo.input) + ": ";
      // Without a figure the status tells why, and the level still shows how strong the signal
      // was.
      if (r.hasFigure)
        line += fixed(r.frames, 3) + " fr " + fixed(r.ms, 3) + " ms, " +
                dbfs(r.fineLevel) + " dBFS (" + gainText(r) + " dB), " +
                polarityWord(r.polarity);
      else
        line += statusName(echo) + ", " + dbfs(r.fineLevel) + " dBFS";
      text += line + "\n";
    }
  }
  for (const CrossedPair &pair : map.crossed)
    text += "crossed: output " + number(pair.first) + " -> input " +
            number(reachedInput(map, pair.first)) + " and output " +
            number(pair.second) + " -> input " +
            number(reachedInput(map, pair.second)) + "\n";
  return text;
}

std::string mapJson(const CableMap &map) {
  Json outputs = Json::array();
  for (const OutputReach &reach : map.outputs) {
    Json reached = Json::array();
    for (const InputEcho &echo : reach.reached) {
      const measure::RoundTripResult &r = echo.result;
      // The level goes out as the linear value here, whereas the text and the CSV give it in dBFS.
      Json input{{"channel", echo.input},
                 {"name", nameOf(map.device.inputs, echo.input)},
                 {"status", statusName(echo)},
                 {"level", r.fineLevel},
                 {"polarity", polarityName(r.polarity)}};
      const double gain = loopGainDb(r);
      // JSON has no number for infinity, so the key is left out; a reader has to test for it, as
      // for "measured" and "failure".
      if (std::isfinite(gain)) input["gainDb"] = gain;
      if (r.hasFigure) input["measured"] = {{"frames", r.frames}, {"ms", r.ms}};
      reached.push_back(input);
    }
    Json output{{"channel", reach.output},
                {"name", nameOf(map.device.outputs, reach.output)},
                {"reaches", reached},
                {"xruns", static_cast<long long>(reach.xruns)},
                {"seconds", reach.seconds}};
    if (!reach.failure.empty()) output["failure"] = reach.failure;
    outputs.push_back(output);
  }
  Json crossed = Json::array();
  // Both arrays keep the pair's order: the first input belongs to the first output, the second to
  // the second.
  for (const CrossedPair &pair : map.crossed)
    crossed.push_back(
        {{"outputs", {pair.first, pair.second}},
         {"inputs",
          {reachedInput(map, pair.first), reachedInput(map, pair.second)}}});
  Json json{{"device",
             {{"index", map.device.summary.index},
              {"name", map.device.summary.name},
              {"driver", map.device.summary.driver}}},
            {"bufferFrames", map.bufferFrames},
            {"sampleRate", map.sampleRate},
            {"outputs", outputs},
            {"crossed", crossed},
            {"seconds", map.seconds},
            {"exitStatus", int(map.verdict.status)},
            {"reason", map.verdict.reason}};
  return jsonText(json);
}

std::string mapCsv(const CableMap &map) {
  std::string text =
      "output,output_name,input,input_name,status,measured_frames,measured_ms,"
      "level_dbfs,gain_db,polarity,crossed_with,xruns,failure\n";
  const auto decimal = [](double value) { return generalNumber(value, 12); };
  for (const OutputReach &reach : map.outputs) {
    const int crossed = crossedWith(map, reach.output);
    // The fields that are the same for all of an output's rows are built once, on either side of
    // those that change with the input.
    const std::vector<std::string> from = {
        number(reach.output),
        csvText(nameOf(map.device.outputs, reach.output))};
    const std::vector<std::string> after = {
        crossed >= 0 ? number(crossed) : "",
        number(static_cast<long long>(reach.xruns)),
        reach.failure.empty() ? "" : csvText(reach.failure)};
    // Joins 2 fields before, 8 in the middle and 3 after into the 13 columns of the heading. A new
    // column needs a place in the heading and in both callers, the one for no input included.
    // Numbers, status and polarity go in unquoted, so they must hold no comma.
    const auto line = [&](const std::vector<std::string> &middle) {
      std::vector<std::string> parts = from;
      parts.insert(parts.end(), middle.begin(), middle.end());
      parts.insert(parts.end(), after.begin(), after.end());
      return joined(parts, ',') + "\n";
    };
    if (reach.reached.empty())
      text += line({"", "", "no input", "", "", "", "", ""});
    for (const InputEcho &echo : reach.reached) {
      const measure::RoundTripResult &r = echo.result;
      const double gain = loopGainDb(r);
      // A level of zero has no logarithm and leaves its field blank; 0.5 gives about -6.02 dBFS.
      text += line(
          {number(echo.input), csvText(nameOf(map.device.inputs, echo.input)),
           statusName(echo), r.hasFigure ? decimal(r.frames) : "",
           r.hasFigure ? decimal(r.ms) : "",
           r.fineLevel > 0 ? decimal(20.0 * std::log10(r.fineLevel)) : "",
           std::isfinite(gain) ? decimal(gain) : "", polarityWord(r.polarity)});
    }
  }
  return text;
}

}  // namespace quorvel::probe
