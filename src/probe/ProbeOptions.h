// The command line: which command, on which device and channels, with which
// limits and output. Parsing checks everything that needs no device.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QualityProgram.h"
#include "QualityResults.h"
#include "SettingAssignment.h"

namespace quorvel::probe {

enum class Command { list, latency, dropouts, map, quality };
enum class OutputFormat { text, json, csv };

struct ProbeOptions {
  Command command = Command::list;
  OutputFormat format = OutputFormat::text;
  std::string device;  // an index in `list`, or a device's name
  int output = -1;
  int input = -1;
  int bufferFrames = 0;  // 0: the device's preferred size
  bool sweep = false;
  int repeat = 1;
  double seconds = 0;
  double toneHz = 0;  // dropouts: 0, chosen to suit the loop
  std::string plotPath;
  std::optional<double> maxExtraFrames;
  std::optional<long long> maxDropouts;
  std::vector<SettingAssignment> settings;
  // quality: one loop, or two (--out O1,O2 --in I1,I2).
  std::vector<int> outputs;
  std::vector<int> inputs;
  QualitySelection selection;
  QualityLevels levels;
  QualityLimits qualityLimits;
  std::string recordPath;
  double warmupSeconds = 0;
  double timeoutSeconds = 10;
  double longestLoopSeconds = 0;  // latency: 0, the tones' range
  bool verbose = false;
};

struct ParsedCommandLine {
  enum class Outcome { run, help, version, error };
  Outcome outcome = Outcome::error;
  ProbeOptions options;
  std::string text;  // the help text, or what is wrong
};

// `arguments` as main() has them, the program's name first.
ParsedCommandLine parseCommandLine(const std::vector<std::string> &arguments);

// Whether this build can draw --plot (it needs Qt).
bool canPlot();

}  // namespace quorvel::probe
