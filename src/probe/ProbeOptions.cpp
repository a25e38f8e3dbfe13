/*
 * Turns the program's arguments into checked ProbeOptions, or into a text to print.
 * parseCommandLine() lets CommandLine split the arguments against optionSpecs(), answers help and
 * version first, then has readOptions() pick the command, refuse options of other commands, demand
 * the needed ones and read each value. The helpers report a bad argument by throwing Failure,
 * which parseCommandLine() catches and turns into the error text. Options that are not given keep
 * the defaults set in ProbeOptions.
 */
#include "ProbeOptions.h"

#include "CommandLine.h"
#include "NumberReading.h"
#include "Text.h"

namespace quorvel::probe {

namespace {

// The ranges of the times the command line takes: an hour's wait at most,
// and from a tenth of a second (a few of the dropout tone's cycles) to a day
// of listening.
constexpr double kLongestWaitSeconds = 3600;
constexpr double kShortestListenSeconds = 0.1;
constexpr double kLongestListenSeconds = 86400;
// The dropout tone's range: a cycle fits a tenth of a second's listening;
// the top is checked against the device's rate when it runs.
constexpr double kLowestToneHz = 20;
// The longest round trip latency waits for: a minute of recording.
constexpr double kLongestLoopSeconds = 60;
constexpr double kHighestToneHz = 20000;

const char *const kDescription =
    "Measures the real round trip and the dropouts of an audio device's\n"
    "loopback: plays a test signal on one output channel and analyses what\n"
    "comes back on one input channel.\n"
    "\n"
    "Commands:\n"
    "  list       the devices, their channels, rate, buffer sizes and\n"
    "             reported latencies\n"
    "  latency    reported and measured round trip, and the extra latency\n"
    "  dropouts   driver xruns, and dropped or added frames and pops, each\n"
    "             with its position\n"
    "  map        plays on each output in turn: the inputs it reaches, with\n"
    "             round trip and level each (the loop and cable map)\n"
    "  quality    frequency response, THD, THD+N, noise, dynamic range, IMD\n"
    "             and (with two loops) crosstalk and channel match, over\n"
    "             20 Hz-20 kHz as AES17 measures them\n"
    "\n"
    "Channels are numbered from 0, as the host numbers them (see list).\n"
    "Exit status: 0 pass, 1 a limit exceeded, 2 could not measure (no\n"
    "signal, a device error, bad arguments).";

// The table says which options exist, not which command takes them. That is decided by the name
// lists in readOptions(), so a new option has to be added there too, or the commands that ignore
// it will accept it silently. Entries with an empty value name are switches, read with isSet()
// alone.
std::vector<OptionSpec> optionSpecs() {
  return {
      {{"h", "help"}, "Displays help on commandline options.", ""},
      // Still taken for the scripts that used it; there are no other
      // options to show.
      {{"help-all"}, "", "", false},
      {{"v", "version"}, "Displays version information.", ""},
      {{"json"}, "Print the results as JSON.", ""},
      {{"csv"}, "Print the results as CSV, one line each.", ""},
      {{"device"}, "The device: its index in list, or its name.", "D"},
      {{"out"},
       "The output channel that plays the signal (from 0); quality: or two, "
       "O1,O2.",
       "O"},
      {{"in"},
       "The input channel it comes back on (from 0); quality: or two, "
       "I1,I2.",
       "I"},
      {{"buffer"},
       "Buffer size in frames (default: the device's preferred).",
       "N"},
      {{"sweep"}, "latency: every buffer size the device accepts.", ""},
      {{"repeat"},
       "latency: measure K times per buffer size (default 1).",
       "K"},
      {{"seconds"}, "dropouts: how long to listen.", "S"},
      {{"tone-hz"},
       "dropouts: the tone's frequency (default: 80 Hz, or 1 kHz where that "
       "does not come back).",
       "HZ"},
      {{"plot"},
       "latency --sweep: draw latency against buffer size as PNG; quality: "
       "the response and the spectrum as FILE-response.png and "
       "FILE-spectrum.png.",
       "FILE.png",
       canPlot()},
      {{"max-extra"},
       "latency: fail when the extra latency exceeds FRAMES.",
       "FRAMES"},
      {{"max-dropouts"},
       "dropouts: fail when more than N dropouts are found.",
       "N"},
      {{"only"},
       "quality: the figures to measure, of response, thd, thdn, noise, dr, "
       "imd, crosstalk (default all).",
       "LIST"},
      {{"level"},
       "quality: the THD and THD+N tone's level (default -1).",
       "DBFS"},
      {{"response-level"},
       "quality: the response multitone's peak level (default -12).",
       "DBFS"},
      {{"imd-level"},
       "quality: the IMD tone pairs' peak level (default -1).",
       "DBFS"},
      {{"max-thdn"}, "quality: fail when THD+N exceeds DB.", "DB"},
      {{"min-dr"}, "quality: fail when the dynamic range is below DB.", "DB"},
      {{"max-deviation"},
       "quality: fail when the response deviates more than DB from 1 kHz "
       "over 20 Hz-20 kHz.",
       "DB"},
      {{"record"},
       "quality: keep what came back as a 32-bit float WAV file.",
       "FILE.wav"},
      {{"set"},
       "Apply a driver setting before the device starts (repeatable).",
       "ID=VALUE"},
      {{"warmup"},
       "Run the device silent this long before the signal starts (default "
       "0).",
       "SECONDS"},
      {{"timeout"},
       "latency, map, quality: give up on a figure after this long (default "
       "10).",
       "SECONDS"},
      {{"longest-loop"},
       "latency: wait for a round trip this long (default: 65,536 frames, "
       "1.37 s at 48 kHz; up to 60).",
       "SECONDS"},
      {{"verbose"}, "Tell on stderr when a device starts and stops.", ""},
  };
}

// Carries one message from any helper up to parseCommandLine(), the only place that catches it. A
// helper that throws it must therefore run inside readOptions().
struct Failure {
  std::string text;
};

// The option's value as a whole number of at least `minimum`, or why not.
int wholeAtLeast(const CommandLine &line, const std::string &option,
                 int minimum) {
  const std::string text = line.value(option);
  const auto value = readWholeNumber(text);
  // The empty result is tested first, so the value is never read when the text was no number. Too
  // small a number is refused, not raised: --repeat 0 with a minimum of 1 gives "--repeat takes a
  // whole number of at least 1, not '0'".
  if (!value || *value < minimum)
    throw Failure{"--" + option + " takes a whole number of at least " +
                  number(minimum) + ", not '" + text + "'"};
  return *value;
}

// Within [minimum, maximum] (or above minimum, when `strictly`), so no
// time overflows a clock and none is too short to hear the signal.
double decimalWithin(const CommandLine &line, const std::string &option,
                     double minimum, double maximum, bool strictly) {
  const std::string text = line.value(option);
  const auto value = readDecimalNumber(text);
  // Both ends are allowed unless `strictly` shuts out the lower one. So --warmup 0 passes, while
  // --timeout 0 is refused with "above 0 to 3600"; the upper end is accepted in either case.
  if (!value || *value < minimum || *value > maximum ||
      (strictly && *value == minimum))
    throw Failure{"--" + option + " takes a number " +
                  (strictly ? "above " : "from ") + generalNumber(minimum) +
                  " to " + generalNumber(maximum) + ", not '" + text + "'"};
  return *value;
}

using Names = std::vector<std::string>;

// "5" or "5,6": one loop's channel or a pair's.
std::vector<int> channelList(const CommandLine &line,
                             const std::string &option) {
  const std::string text = line.value(option);
  std::vector<int> channels;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    // For "5,6" the first pass takes one character from 0, "5", and the second starts at 2. No
    // further comma is found there, so the count is npos - 2, which substr() cuts to the rest of
    // the text, "6".
    const auto value = readWholeNumber(text.substr(from, comma - from));
    if (!value || *value < 0)
      throw Failure{"--" + option +
                    " takes a channel or two, as 0 or 0,1, not '" + text + "'"};
    channels.push_back(*value);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  // Counted only after the whole text is read, so in "1,2,x" the bad channel is what gets
  // reported, not the number of channels. Past this point the list holds one or two entries and is
  // never empty, which readMeasurementOptions() relies on when it calls front().
  if (channels.size() > 2)
    throw Failure{"--" + option + " takes at most two channels, not '" + text +
                  "'"};
  if (channels.size() == 2 && channels[0] == channels[1])
    throw Failure{"--" + option + " names channel " + number(channels[0]) +
                  " twice"};
  return channels;
}

// Starts with every figure off, so naming any figure replaces the default selection and does not
// add to it. Naming one twice does no harm. An empty name, as after the comma in "thd,", matches
// nothing and is refused.
QualitySelection selectionOf(const std::string &text) {
  QualitySelection none{false, false, false, false, false, false, false};
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    const std::string name = text.substr(from, comma - from);
    if (name == "response")
      none.response = true;
    else if (name == "thd")
      none.thd = true;
    else if (name == "thdn")
      none.thdn = true;
    else if (name == "noise")
      none.noise = true;
    else if (name == "dr")
      none.dynamicRange = true;
    else if (name == "imd")
      none.imd = true;
    else if (name == "crosstalk")
      none.crosstalk = true;
    else
      throw Failure{
          "--only takes response, thd, thdn, noise, dr, imd or "
          "crosstalk, not '" +
          name + "'"};
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return none;
}

// Takes the left list by value and appends to that copy, so the named lists in readOptions() stay
// as they are and sums can be chained.
Names operator+(Names a, const Names &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void refuseFor(const CommandLine &line, const Names &options,
               const std::string &command) {
  // Reports the first match in the order of `options`, which need not be the order on the command
  // line.
  for (const std::string &option : options)
    if (line.isSet(option))
      throw Failure{"--" + option + " is not an option of " + command};
}

void require(const CommandLine &line, const Names &options,
             const std::string &command) {
  // Checks only that the option was given; whether its value makes sense is left to the function
  // that reads it.
  for (const std::string &option : options)
    if (!line.isSet(option)) throw Failure{command + " needs --" + option};
}

std::vector<SettingAssignment> settingAssignments(const Names &values) {
  std::vector<SettingAssignment> settings;
  for (const std::string &text : values) {
    // Splits at the first equals sign, so "mode=a=b" becomes the ID "mode" with the value "a=b".
    // An empty value, as in "mode=", is accepted, but an empty ID is not. The order given is kept,
    // and so are repeated IDs.
    const std::size_t equals = text.find('=');
    if (equals == 0 || equals == std::string::npos)
      throw Failure{"--set takes ID=VALUE, not '" + text + "'"};
    settings.push_back({text.substr(0, equals), text.substr(equals + 1)});
  }
  return settings;
}

// Reads what the measuring commands share. options.command must be set before the call, since it
// decides how channels are read, and require() must have run, since --device, --out and --in are
// read here without asking whether they are set.
void readMeasurementOptions(const CommandLine &line, ProbeOptions &options) {
  options.device = line.value("device");
  if (options.command == Command::quality) {
    options.outputs = channelList(line, "out");
    options.inputs = channelList(line, "in");
    // Two outputs need two inputs. With --out 0,1 --in 2,3 both lists hold two channels, and the
    // single fields below take the first of each, output 0 and input 2. For map neither list nor
    // field is filled, so output and input stay -1.
    if (options.outputs.size() != options.inputs.size())
      throw Failure{"--out and --in name as many channels each"};
    options.output = options.outputs.front();
    options.input = options.inputs.front();
  } else if (options.command != Command::map) {
    options.output = wholeAtLeast(line, "out", 0);
    options.input = wholeAtLeast(line, "in", 0);
  }
  // Without --buffer the field stays 0, which means the device's preferred size; the minimum of 1
  // keeps a given size from being mistaken for that.
  if (line.isSet("buffer"))
    options.bufferFrames = wholeAtLeast(line, "buffer", 1);
  options.settings = settingAssignments(line.values("set"));
  if (line.isSet("warmup"))
    options.warmupSeconds =
        decimalWithin(line, "warmup", 0, kLongestWaitSeconds, false);
  options.verbose = line.isSet("verbose");
}

// Each command's branch sets options.command, refuses foreign options, demands the needed ones,
// and only then reads values. Because refusing comes first, "latency --seconds 5" is told that
// --seconds does not belong there, even though --device is missing as well.
ProbeOptions readOptions(const CommandLine &line) {
  const Names &positional = line.positional();
  if (positional.empty())
    throw Failure{"no command given: list, latency, dropouts, map or quality"};
  if (positional.size() > 1)
    throw Failure{"unexpected argument '" + positional[1] + "'"};
  const std::string command = positional.front();

  ProbeOptions options;
  if (line.isSet("json") && line.isSet("csv"))
    throw Failure{"--json and --csv exclude each other"};
  if (line.isSet("json")) options.format = OutputFormat::json;
  if (line.isSet("csv")) options.format = OutputFormat::csv;

  // These groups are added together to form what a command refuses. An option used by several
  // commands still sits in one group: timeout and plot are under latencyOnly, so map and quality,
  // which take one or both, spell out their own lists instead of using that group.
  const Names measuring = {"device", "out",    "in",     "buffer",
                           "set",    "warmup", "verbose"};
  const Names latencyOnly = {"sweep",     "repeat",  "plot",
                             "max-extra", "timeout", "longest-loop"};
  const Names dropoutsOnly = {"seconds", "max-dropouts", "tone-hz"};
  const Names qualityOnly = {"only",          "level",    "response-level",
                             "imd-level",     "max-thdn", "min-dr",
                             "max-deviation", "record"};
  if (command == "list") {
    options.command = Command::list;
    if (options.format == OutputFormat::csv)
      throw Failure{"--csv is not an option of list"};
    // Since list opens no measurement, even the shared options such as --device and --buffer are
    // refused.
    refuseFor(line, measuring + latencyOnly + dropoutsOnly + qualityOnly,
              command);
    return options;
  }
  if (command == "latency") {
    options.command = Command::latency;
    refuseFor(line, dropoutsOnly + qualityOnly, command);
    require(line, {"device", "out", "in"}, command);
    readMeasurementOptions(line, options);
    options.sweep = line.isSet("sweep");
    // Checked after the shared options are read, so a malformed --buffer value is reported before
    // the clash with --sweep.
    if (options.sweep && line.isSet("buffer"))
      throw Failure{"--buffer and --sweep exclude each other"};
    if (line.isSet("repeat")) options.repeat = wholeAtLeast(line, "repeat", 1);
    if (line.isSet("plot")) {
      // The build is asked first, so nobody is told to add --sweep for a plot that this build
      // cannot draw.
      if (!canPlot()) throw Failure{"this build of the probe draws no plot"};
      if (!options.sweep) throw Failure{"--plot draws a sweep: add --sweep"};
      options.plotPath = line.value("plot");
      if (options.plotPath.empty()) throw Failure{"--plot needs a file name"};
    }
    // The limit may be negative or a fraction. It is optional because 0 is a real limit and cannot
    // also mean that none was given.
    if (line.isSet("max-extra"))
      options.maxExtraFrames =
          decimalWithin(line, "max-extra", -1e9, 1e9, false);
    if (line.isSet("timeout"))
      options.timeoutSeconds =
          decimalWithin(line, "timeout", 0, kLongestWaitSeconds, true);
    // Zero is refused because the field's default of 0 already means the usual range; a given
    // value is thus always distinct from no value.
    if (line.isSet("longest-loop"))
      options.longestLoopSeconds =
          decimalWithin(line, "longest-loop", 0, kLongestLoopSeconds, true);
    return options;
  }
  if (command == "dropouts") {
    options.command = Command::dropouts;
    refuseFor(line, latencyOnly + qualityOnly, command);
    require(line, {"device", "out", "in", "seconds"}, command);
    readMeasurementOptions(line, options);
    options.seconds =
        decimalWithin(line, "seconds", 0, kLongestListenSeconds, true);
    // The range above accepts anything over 0, so this second test gives short times a message
    // with the reason. For example, 0.05 passes the first test and fails here, while 0.1 is
    // accepted.
    if (options.seconds < kShortestListenSeconds)
      throw Failure{
          "--seconds takes at least " + generalNumber(kShortestListenSeconds) +
          " (a few of the tone's cycles), not '" + line.value("seconds") + "'"};
    // Here 0 is a useful limit, meaning that a single dropout fails the run, and the empty
    // optional means no limit.
    if (line.isSet("max-dropouts"))
      options.maxDropouts = wholeAtLeast(line, "max-dropouts", 0);
    if (line.isSet("tone-hz"))
      options.toneHz =
          decimalWithin(line, "tone-hz", kLowestToneHz, kHighestToneHz, false);
    return options;
  }
  if (command == "map") {
    options.command = Command::map;
    // Because map plays on each output and finds the inputs itself, --out and --in are refused
    // here, although the other measuring commands need them. --timeout is left off the list on
    // purpose, as it is read below.
    refuseFor(line,
              Names{"out", "in", "sweep", "repeat", "plot", "max-extra",
                    "longest-loop"} +
                  dropoutsOnly + qualityOnly,
              command);
    require(line, {"device"}, command);
    readMeasurementOptions(line, options);
    if (line.isSet("timeout"))
      options.timeoutSeconds =
          decimalWithin(line, "timeout", 0, kLongestWaitSeconds, true);
    return options;
  }
  if (command == "quality") {
    options.command = Command::quality;
    // --plot and --timeout are missing from this list because quality reads them itself further
    // down.
    refuseFor(
        line,
        Names{"sweep", "repeat", "max-extra", "longest-loop"} + dropoutsOnly,
        command);
    require(line, {"device", "out", "in"}, command);
    readMeasurementOptions(line, options);
    if (line.isSet("only")) {
      options.selection = selectionOf(line.value("only"));
      const QualitySelection &only = options.selection;
      // Crosstalk is refused for a single loop only when it is the sole figure asked for, since
      // nothing would then be left to measure. "--only thd,crosstalk" with one loop passes this
      // check.
      const bool crosstalkAlone = only.crosstalk && !only.response &&
                                  !only.thd && !only.thdn && !only.noise &&
                                  !only.dynamicRange && !only.imd;
      if (crosstalkAlone && options.outputs.size() < 2)
        throw Failure{"crosstalk needs two loops: --out O1,O2 --in I1,I2"};
    }
    // Writes only when the option is given, so the default level in `into` survives otherwise.
    // Levels run from -120 to 0 dBFS, both included; anything above full scale is refused.
    const auto level = [&](const char *option, double &into) {
      if (line.isSet(option))
        into = decimalWithin(line, option, -120, 0, false);
    };
    level("level", options.levels.tone);
    level("response-level", options.levels.response);
    level("imd-level", options.levels.imd);
    // Must be called after --only has been read, because `measured` comes from the final
    // selection. "--only dr --max-thdn -90" is refused: a limit on a figure that is not measured
    // could never be judged.
    const auto limit = [&](const char *option, bool measured,
                           const char *figure, std::optional<double> &into) {
      if (!line.isSet(option)) return;
      if (!measured)
        throw Failure{"--" + std::string(option) + " needs " + figure +
                      " in --only"};
      into = decimalWithin(line, option, -1000, 1000, false);
    };
    limit("max-thdn", options.selection.thdn, "thdn",
          options.qualityLimits.maxThdnDb);
    limit("min-dr", options.selection.dynamicRange, "dr",
          options.qualityLimits.minDynamicRangeDb);
    limit("max-deviation", options.selection.response, "response",
          options.qualityLimits.maxDeviationDb);
    if (line.isSet("plot")) {
      if (!canPlot()) throw Failure{"this build of the probe draws no plot"};
      options.plotPath = line.value("plot");
      if (options.plotPath.empty()) throw Failure{"--plot needs a file name"};
    }
    if (line.isSet("record")) {
      options.recordPath = line.value("record");
      if (options.recordPath.empty())
        throw Failure{"--record takes a file name"};
    }
    if (line.isSet("timeout"))
      options.timeoutSeconds =
          decimalWithin(line, "timeout", 0, kLongestWaitSeconds, true);
    return options;
  }
  // Reached only when no branch above matched, so a clash of --json and --csv is reported before
  // an unknown command.
  throw Failure{"unknown command '" + command +
                "': list, latency, dropouts, map or quality"};
}

}  // namespace

// Fixed when the probe is built. The same answer feeds the option table and the checks in
// readOptions(), so both agree on whether --plot is available.
bool canPlot() {
#ifdef QUORVEL_PROBE_PLOT
  return true;
#else
  return false;
#endif
}

ParsedCommandLine parseCommandLine(const std::vector<std::string> &arguments) {
  CommandLine line(optionSpecs());
  ParsedCommandLine parsed;
  const std::string program =
      arguments.empty() ? "quorvel-probe" : arguments.front();
  // The program's name is dropped before parsing. An empty list is passed on as it is, since
  // begin() + 1 would step past its end. On failure `outcome` is left at its initial value, error,
  // so only the text is filled in.
  if (!line.parse(arguments.empty()
                      ? arguments
                      : Names(arguments.begin() + 1, arguments.end()))) {
    parsed.text = line.errorText();
    return parsed;
  }
  // Answered before readOptions(), so help and version work without a command and despite options
  // that would be refused. Help wins when both are given.
  if (line.isSet("help") || line.isSet("help-all")) {
    parsed.outcome = ParsedCommandLine::Outcome::help;
    parsed.text = line.helpText(program, kDescription, "command",
                                "list, latency, dropouts, map or quality");
    return parsed;
  }
  if (line.isSet("version")) {
    parsed.outcome = ParsedCommandLine::Outcome::version;
    return parsed;
  }
  try {
    // If readOptions() throws, neither assignment happens: the options keep their defaults and the
    // outcome stays error. Exceptions other than Failure are passed on to the caller.
    parsed.options = readOptions(line);
    parsed.outcome = ParsedCommandLine::Outcome::run;
  } catch (const Failure &failure) {
    parsed.text = failure.text;
  }
  return parsed;
}

}  // namespace quorvel::probe
