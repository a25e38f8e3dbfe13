/*
 * Flattens a quality report into table rows and into a CSV of its curves. The row builder walks
 * the report in a fixed order and adds rows just for the figures present, so a partial run gives a
 * shorter table. Distortion and intermodulation ratios appear twice, in dB and in percent. Limits
 * are judged on the unrounded value, and a figure without one leaves the limit and result texts
 * empty.
 */
#include "QualityTable.h"

#include <cmath>

#include "JsonText.h"
#include "NumberText.h"
#include "Text.h"

namespace quorvel::probe {

namespace {

namespace q = measure::quality;

double percentOf(double ratio) { return 100.0 * ratio; }

// Spells infinities itself, whatever `decimals` says, and leaves the rest, NaN included, to
// fixed().
std::string shown(double value, int decimals) {
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return fixed(value, decimals);
}

std::string limitText(const std::optional<double> &limit, const char *sign) {
  return limit ? std::string(sign) + " " + generalNumber(*limit) : "";
}

// `pass` counts only when a limit is set. Callers write `limit && ...`, which also keeps them from
// reading an empty optional.
std::string passText(const std::optional<double> &limit, bool pass) {
  return limit ? (pass ? "PASS" : "FAIL") : "";
}

}  // namespace

std::vector<QualityRow> qualityRows(const QualityReport &r) {
  const std::string band = "20 Hz-20 kHz";
  std::vector<QualityRow> rows;
  if (r.distortion) {
    const DistortionResult &d = *r.distortion;
    const std::string tone =
        generalNumber(d.toneHz) + " Hz " + shown(d.levelDbfs, 1) + " dBFS";
    // One distortion result feeds both THD and THD+N, so the selection decides which of their rows
    // appear.
    if (r.selection.thd) {
      rows.push_back({"THD", shown(q::dbOfRatio(d.harmonics.thdRatio), 2), "dB",
                      "H2-H10, " + tone, "", ""});
      // Five places keep small ratios readable: 0.00002 reads 0.00200 %, where two places would
      // show 0.00.
      rows.push_back({"THD", fixed(percentOf(d.harmonics.thdRatio), 5), "%",
                      "H2-H10, " + tone, "", ""});
      for (const q::Harmonic &h : d.harmonics.harmonics)
        rows.push_back({"  H" + number(h.order), shown(h.db, 2), "dB",
                        generalNumber(h.hz) + " Hz, re fundamental", "", ""});
    }
    if (r.selection.thdn) {
      const double db = q::dbOfRatio(d.thdnRatio);
      const auto &limit = r.limits.maxThdnDb;
      // Only the dB row carries the limit, so a verdict appears once. It uses the unrounded
      // figure: -89.996 fails a limit of -90 although it is shown as -90.00.
      rows.push_back({"THD+N", shown(db, 2), "dB", band + ", " + tone,
                      limitText(limit, "<="),
                      passText(limit, limit && db <= *limit)});
      rows.push_back({"THD+N", fixed(percentOf(d.thdnRatio), 5), "%",
                      band + ", " + tone, "", ""});
    }
  }
  if (r.noise) {
    rows.push_back({"noise", shown(r.noise->dbfs, 2), "dBFS", band, "", ""});
    rows.push_back(
        {"noise", shown(r.noise->dbfsA, 2), "dBFS(A)", band + ", A", "", ""});
  }
  // The limit here is a minimum, so the comparison turns round; a value equal to it passes.
  if (r.dynamicRangeDbA) {
    const auto &limit = r.limits.minDynamicRangeDb;
    rows.push_back({"dynamic range", shown(*r.dynamicRangeDbA, 2), "dB(A)",
                    band + ", A, 997 Hz -60 dBFS", limitText(limit, ">="),
                    passText(limit, limit && *r.dynamicRangeDbA >= *limit)});
  }
  if (r.response) {
    const q::ResponseFigures &f = *r.response;
    const auto &limit = r.limits.maxDeviationDb;
    rows.push_back({"response deviation", fixed(f.deviationDb, 3), "dB",
                    band + ", re 1 kHz", limitText(limit, "<="),
                    passText(limit, limit && f.deviationDb <= *limit)});
    rows.push_back({"response -3 dB low",
                    f.lowHz ? generalNumber(*f.lowHz, 4) : "below 10", "Hz",
                    "re 1 kHz", "", ""});
    // Without an upper corner the text names the last point's frequency, so `points` must then
    // hold at least one, in rising order. The low row's fallback is a fixed text instead.
    rows.push_back({"response -3 dB high",
                    f.highHz ? generalNumber(*f.highHz, 5)
                             : "above " + generalNumber(f.points.back().hz, 5),
                    "Hz", "re 1 kHz", "", ""});
  }
  // Tests that the ratio is there, not its value, so a ratio of 0 still gets its rows.
  if (r.smpteRatio) {
    rows.push_back({"IMD SMPTE", shown(q::dbOfRatio(*r.smpteRatio), 2), "dB",
                    "60 Hz + 7 kHz 4:1", "", ""});
    rows.push_back({"IMD SMPTE", fixed(percentOf(*r.smpteRatio), 5), "%",
                    "60 Hz + 7 kHz 4:1", "", ""});
  }
  if (r.ccifRatio) {
    rows.push_back({"IMD CCIF", shown(q::dbOfRatio(*r.ccifRatio), 2), "dB",
                    "19 + 20 kHz 1:1", "", ""});
    rows.push_back({"IMD CCIF", fixed(percentOf(*r.ccifRatio), 5), "%",
                    "19 + 20 kHz 1:1", "", ""});
  }
  for (const CrosstalkResult &c : r.crosstalk)
    rows.push_back({"crosstalk", shown(c.db, 2), "dB",
                    generalNumber(c.hz) + " Hz, out " + number(c.fromOutput) +
                        " -> in " + number(c.toInput),
                    "", ""});
  for (const q::ChannelMatch &m : r.match) {
    rows.push_back({"channel match level", fixed(m.levelDb, 3), "dB",
                    generalNumber(m.hz) + " Hz, second re first", "", ""});
    rows.push_back({"channel match phase", fixed(m.phaseDegrees, 3), "deg",
                    generalNumber(m.hz) + " Hz, second re first", "", ""});
  }
  return rows;
}

// Both curves share three columns, and the first tells them apart. A spectrum bin without a finite
// level keeps its row with the last field empty, so its frequency is not lost; response levels are
// written as they are.
std::string qualityCsv(const QualityReport &r) {
  std::string text = "series,hz,db\n";
  if (r.response)
    for (const q::ResponsePoint &p : r.response->points)
      text += "response," + shortestNumber(p.hz) + "," + shortestNumber(p.db) +
              "\n";
  for (const q::SpectrumLine &line : r.spectrum)
    text += "spectrum," + shortestNumber(line.hz) + "," +
            (std::isfinite(line.dbfs) ? shortestNumber(line.dbfs) : "") + "\n";
  return text;
}

}  // namespace quorvel::probe
