/*
 * Saves the sweep's and the quality figures' plots as image files. Each plot is built from its
 * report, encoded in memory by the plot module and then written whole. The savers do not check the
 * name again: they need a path that checkPlotPath has accepted, since the format and the place for
 * a suffix are both taken from its extension.
 */
#include "PlotFile.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "PlotModuleLoader.h"
#include "QualityPlots.h"
#include "SweepPlot.h"
#include "WholeFile.h"

namespace quorvel::probe {

namespace {

// The image format a file name asks for, or null.
const char *formatOf(const std::string &path) {
  const std::size_t dot = path.rfind('.');
  // A slash after the last dot means the dot is in a directory's name: plots.d/loop has no format.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
    return nullptr;
  std::string suffix = path.substr(dot + 1);
  // The cast is needed because tolower is undefined for negative char values, as bytes beyond
  // ASCII can be.
  for (char &c : suffix) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (suffix == "png") return "png";
  if (suffix == "jpg" || suffix == "jpeg") return "jpg";
  if (suffix == "bmp") return "bmp";
  return nullptr;
}

std::string cannotWrite(const std::string &path, const std::string &reason) {
  return "could not write the plot to " + path + ": " + reason;
}

}  // namespace

bool checkPlotPath(const std::string &path, std::string *error) {
  if (formatOf(path) == nullptr) {
    *error = "--plot writes .png, .jpg or .bmp, not '" + path + "'";
    return false;
  }
  struct stat existing {};
  // Asked before the file is opened, since opening creates it. Append mode tests writing without
  // emptying a file already there, and only one this check made is removed again.
  const bool existed = ::stat(path.c_str(), &existing) == 0;
  std::FILE *file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) {
    *error = cannotWrite(path, std::strerror(errno));
    return false;
  }
  std::fclose(file);
  if (!existed) std::remove(path.c_str());
  return plotModule(error) != nullptr;
}

namespace {

bool savePlot(const plot::Plot &plot, const std::string &path,
              std::string *error) {
  const EncodePlotEntry encode = plotModule(error);
  if (encode == nullptr) return false;
  std::string bytes, reason;
  // The file is touched only once the encoding has succeeded; either step leaves its reason in the
  // same string.
  if (!encode(&plot, formatOf(path), &bytes, &reason) ||
      !writeWholeFile(path, bytes, &reason)) {
    *error = cannotWrite(path, reason);
    return false;
  }
  return true;
}

// "dir/loop.png" with `suffix` before the extension.
std::string beside(const std::string &path, const std::string &suffix) {
  const std::size_t dot = path.rfind('.');
  return path.substr(0, dot) + "-" + suffix + path.substr(dot);
}

}  // namespace

bool saveSweepPlot(const LatencyReport &report, const std::string &path,
                   std::string *error) {
  return savePlot(sweepPlot(report), path, error);
}

bool saveQualityPlots(const QualityReport &report, const std::string &path,
                      std::string *error) {
  // A plot the report has no figures for is skipped and is no failure. If the spectrum cannot be
  // written, a response already saved stays.
  if (const auto response = responsePlot(report))
    if (!savePlot(*response, beside(path, "response"), error)) return false;
  if (const auto spectrum = spectrumPlot(report))
    if (!savePlot(*spectrum, beside(path, "spectrum"), error)) return false;
  return true;
}

}  // namespace quorvel::probe
