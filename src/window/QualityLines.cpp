/*
 * Builds the log line of a quality run by collecting one text for each figure the report holds, in
 * a fixed order, and joining them.
 */
#include "QualityLines.h"

#include <vector>

#include "PowerSpectrum.h"

namespace quorvel::window {

namespace q = measure::quality;

std::string qualityLine(const probe::QualityReport &r, const Figures &f) {
  std::vector<std::string> parts;
  // THD and THD+N come from the same distortion result, so each also needs its own selection flag;
  // the figures further down need only be present.
  if (r.distortion && r.selection.thd)
    parts.push_back("THD " +
                    f.fixed(q::dbOfRatio(r.distortion->harmonics.thdRatio), 2) +
                    " dB");
  if (r.distortion && r.selection.thdn)
    parts.push_back("THD+N " +
                    f.fixed(q::dbOfRatio(r.distortion->thdnRatio), 2) + " dB");
  if (r.noise)
    parts.push_back("noise " + f.fixed(r.noise->dbfsA, 2) + " dBFS(A)");
  if (r.dynamicRangeDbA)
    parts.push_back("dynamic range " + f.fixed(*r.dynamicRangeDbA, 2) +
                    " dB(A)");
  if (r.response)
    parts.push_back("response deviation " +
                    f.fixed(r.response->deviationDb, 3) + " dB");
  if (r.smpteRatio)
    parts.push_back("IMD SMPTE " + f.fixed(q::dbOfRatio(*r.smpteRatio), 2) +
                    " dB");
  if (r.ccifRatio)
    parts.push_back("IMD CCIF " + f.fixed(q::dbOfRatio(*r.ccifRatio), 2) +
                    " dB");
  std::string line = ". Quality :";
  // The first part follows the colon after a space, later ones after a comma.
  for (std::size_t i = 0; i < parts.size(); ++i)
    line += (i == 0 ? " " : ", ") + parts[i];
  if (parts.empty()) line += " no figure selected";
  return line;
}

}  // namespace quorvel::window
