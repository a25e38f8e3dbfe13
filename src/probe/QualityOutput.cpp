/*
 * Renders a finished QualityReport in two forms without measuring or judging anything. The text
 * form puts a heading with device, loops and gain above a table built from qualityRows(). The JSON
 * form reads the report directly and adds a section for a figure only when the report holds a
 * result for it. Both deal with figures that are not finite, as words in the text and as null in
 * the JSON.
 */
#include "QualityOutput.h"

#include <cmath>

#include "JsonText.h"
#include "NumberText.h"
#include "ReportJson.h"
#include "Text.h"

namespace quorvel::probe {

namespace {

namespace q = measure::quality;

// A ratio of 0.001 gives 0.1 percent, and a ratio of 0 stays an ordinary 0.
double percentOf(double ratio) { return 100.0 * ratio; }

// A figure that can be minus infinity (nothing at all came back there):
// JSON has no such number, so null.
Json finite(double value) {
  // NaN fails this test as well, so it also becomes null.
  return std::isfinite(value) ? Json(value) : Json(nullptr);
}

std::string shown(double value, int decimals) {
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return fixed(value, decimals);
}

std::string table(const std::vector<QualityRow> &rows) {
  // The headings are treated as a row of their own, so they are measured and padded with the rest
  // and no column is narrower than its heading.
  std::vector<QualityRow> all{
      {"figure", "value", "unit", "band / weighting", "limit", "result"}};
  all.insert(all.end(), rows.begin(), rows.end());
  std::size_t w[5] = {0, 0, 0, 0, 0};
  for (const QualityRow &r : all) {
    w[0] = std::max(w[0], r.figure.size());
    w[1] = std::max(w[1], r.value.size());
    w[2] = std::max(w[2], r.unit.size());
    w[3] = std::max(w[3], r.band.size());
    w[4] = std::max(w[4], r.limit.size());
  }
  const auto pad = [](std::string s, std::size_t width, bool right) {
    // Sizes are unsigned, so the comparison must come before the subtraction; otherwise a text
    // wider than the column would ask for an enormous string. With width 6, "dr" gets four spaces.
    const std::string space(width > s.size() ? width - s.size() : 0, ' ');
    return right ? space + s : s + space;
  };
  std::string text;
  for (const QualityRow &r : all) {
    // Values are set to the right so that their ends line up. The result comes last and needs no
    // width; when it is empty, the padding before it is stripped below, so no line ends in spaces.
    std::string line =
        pad(r.figure, w[0], false) + "  " + pad(r.value, w[1], true) + "  " +
        pad(r.unit, w[2], false) + "  " + pad(r.band, w[3], false) + "  " +
        pad(r.limit, w[4], false) + "  " + r.result;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

std::string loopsText(const QualityReport &r) {
  std::string text;
  // Joins the loops with "; ", the separator being left out while the text is still empty. Two
  // loops read like "output 0 -> input 2 (...); output 1 -> input 3 (...)".
  for (const QualityLoopPath &loop : r.loops)
    text += (text.empty() ? "" : "; ") + std::string("output ") +
            number(loop.output) + " -> input " + number(loop.input) +
            " (round trip " + fixed(loop.roundTripFrames, 3) + " frames)";
  return text;
}

}  // namespace

std::string qualityText(const QualityReport &r) {
  std::string text = r.device.summary.name + " (" + r.device.summary.driver +
                     "), " + generalNumber(r.sampleRate) + " Hz, " +
                     number(r.bufferFrames) + " frames: " + loopsText(r) + "\n";
  text += "loop gain at 1 kHz " + shown(r.loopGainDb, 2) +
          " dB; levels as played; measured " + r.measuredAt +
          " by quorvel-probe " + r.version + "\n\n";
  const std::vector<QualityRow> rows = qualityRows(r);
  text += table(rows);
  return text;
}

// A reader can tell two cases apart: a missing section means the report has no such result, while
// a null inside a section means the figure was there but not finite.
std::string qualityJson(const QualityReport &r) {
  // The shared path description takes a single output and input, so it gets those of the first
  // loop, or 0 and 0 when there are none. The full list follows under "loops".
  Json json =
      measuredPathJson(r.device, r.loops.empty() ? 0 : r.loops[0].output,
                       r.loops.empty() ? 0 : r.loops[0].input);
  Json loops = Json::array();
  for (const QualityLoopPath &loop : r.loops)
    loops.push_back({{"output", loop.output},
                     {"input", loop.input},
                     {"roundTripFrames", loop.roundTripFrames}});
  json["configuration"] = {
      {"sampleRate", r.sampleRate},
      {"bufferFrames", r.bufferFrames},
      {"loops", loops},
      {"levels",
       {{"toneDbfs", r.levels.tone},
        {"responseDbfs", r.levels.response},
        {"imdDbfs", r.levels.imd},
        {"dynamicRangeDbfs", kDynamicRangeDbfs},
        {"crosstalkDbfs", r.levels.crosstalk}}},
      {"loopGainDb", finite(r.loopGainDb)},
      {"inputPeakDbfs", finite(r.inputPeakDbfs)},
      {"band", {{"lowHz", q::kBandLowHz}, {"highHz", q::kBandHighHz}}},
      {"version", r.version},
      {"measuredAt", r.measuredAt}};
  // One distortion result serves both THD and THD+N, so its presence does not show which was asked
  // for. The selection decides which of the two sections is written.
  if (r.distortion) {
    const DistortionResult &d = *r.distortion;
    if (r.selection.thd) {
      Json harmonics = Json::array();
      for (const q::Harmonic &h : d.harmonics.harmonics)
        harmonics.push_back(
            {{"order", h.order}, {"hz", h.hz}, {"db", finite(h.db)}});
      json["thd"] = {{"hz", d.toneHz},
                     {"levelDbfs", d.levelDbfs},
                     {"db", finite(q::dbOfRatio(d.harmonics.thdRatio))},
                     {"percent", percentOf(d.harmonics.thdRatio)},
                     {"harmonics", harmonics}};
    }
    if (r.selection.thdn)
      json["thdn"] = {{"hz", d.toneHz},
                      {"levelDbfs", d.levelDbfs},
                      {"db", finite(q::dbOfRatio(d.thdnRatio))},
                      {"percent", percentOf(d.thdnRatio)},
                      {"dcOffset", d.dcOffset}};
  }
  if (r.noise)
    json["noise"] = {{"dbfs", finite(r.noise->dbfs)},
                     {"dbfsA", finite(r.noise->dbfsA)}};
  if (r.dynamicRangeDbA)
    json["dynamicRange"] = {{"dbA", finite(*r.dynamicRangeDbA)}};
  if (r.response) {
    Json points = Json::array();
    for (const q::ResponsePoint &p : r.response->points)
      points.push_back({{"hz", p.hz}, {"db", finite(p.db)}});
    // The two band edges are optional in the result, and an edge without a value is written as
    // null, so both keys are there whenever the section is.
    json["response"] = {
        {"points", points},
        {"deviationDb", r.response->deviationDb},
        {"lowHz", r.response->lowHz ? Json(*r.response->lowHz) : Json(nullptr)},
        {"highHz",
         r.response->highHz ? Json(*r.response->highHz) : Json(nullptr)},
        {"levelDbfs", r.levels.response}};
  }
  // Either tone pair is enough to create the section, and only the pairs with a result appear in
  // it.
  if (r.smpteRatio || r.ccifRatio) {
    Json imd = Json::object();
    if (r.smpteRatio)
      imd["smpte"] = {{"percent", percentOf(*r.smpteRatio)},
                      {"db", finite(q::dbOfRatio(*r.smpteRatio))}};
    if (r.ccifRatio)
      imd["ccif"] = {{"percent", percentOf(*r.ccifRatio)},
                     {"db", finite(q::dbOfRatio(*r.ccifRatio))}};
    json["imd"] = imd;
  }
  // Crosstalk and channel match are lists, so an empty one counts as no result and its key is left
  // out.
  if (!r.crosstalk.empty()) {
    Json crosstalk = Json::array();
    for (const CrosstalkResult &c : r.crosstalk)
      crosstalk.push_back({{"hz", c.hz},
                           {"db", finite(c.db)},
                           {"fromOutput", c.fromOutput},
                           {"toInput", c.toInput}});
    json["crosstalk"] = crosstalk;
  }
  if (!r.match.empty()) {
    Json match = Json::array();
    for (const q::ChannelMatch &m : r.match)
      match.push_back({{"hz", m.hz},
                       {"levelDb", m.levelDb},
                       {"phaseDegrees", m.phaseDegrees}});
    json["channelMatch"] = match;
  }
  // Unlike the figures, the segments are written even when there are none, as an empty list. Each
  // holds its start positions in the order of startPerLoop.
  Json segments = Json::array();
  for (const RecordedSegment &s : r.segments) {
    Json starts = Json::array();
    for (std::size_t start : s.startPerLoop)
      starts.push_back(static_cast<long long>(start));
    segments.push_back({{"name", s.name},
                        {"hz", s.hz},
                        {"drivenLoop", s.drivenLoop},
                        {"frames", static_cast<long long>(s.frames)},
                        {"start", starts}});
  }
  json["segments"] = segments;
  json["seconds"] = r.seconds;
  json["exitStatus"] = int(r.verdict.status);
  json["reason"] = r.verdict.reason;
  return jsonText(json);
}

}  // namespace quorvel::probe
