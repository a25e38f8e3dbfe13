#include "ProbeOptions.h"

#include <QCommandLineParser>
#include <QLocale>
#include <cmath>

namespace quorvel::probe {

namespace {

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
    "\n"
    "Channels are numbered from 0, as the host numbers them (see list).\n"
    "Exit status: 0 pass, 1 a limit exceeded, 2 could not measure (no\n"
    "signal, a device error, bad arguments).";

struct Options {
  QCommandLineOption json{"json", "Print the results as JSON."};
  QCommandLineOption csv{"csv", "Print the results as CSV, one line each."};
  QCommandLineOption device{"device",
                            "The device: its index in list, or its name.", "D"};
  QCommandLineOption out{
      "out", "The output channel that plays the signal (from 0).", "O"};
  QCommandLineOption in{"in", "The input channel it comes back on (from 0).",
                        "I"};
  QCommandLineOption buffer{
      "buffer", "Buffer size in frames (default: the device's preferred).",
      "N"};
  QCommandLineOption sweep{"sweep",
                           "latency: every buffer size the device accepts."};
  QCommandLineOption repeat{
      "repeat", "latency: measure K times per buffer size (default 1).", "K"};
  QCommandLineOption seconds{"seconds", "dropouts: how long to listen.", "S"};
  QCommandLineOption plot{
      "plot", "latency --sweep: draw latency against buffer size as PNG.",
      "FILE.png"};
  QCommandLineOption maxExtra{
      "max-extra", "latency: fail when the extra latency exceeds FRAMES.",
      "FRAMES"};
  QCommandLineOption maxDropouts{
      "max-dropouts", "dropouts: fail when more than N dropouts are found.",
      "N"};
  QCommandLineOption set{"set",
                         "Apply a driver setting before the device starts "
                         "(repeatable).",
                         "ID=VALUE"};
  QCommandLineOption warmup{
      "warmup",
      "Run the device silent this long before the signal starts (default 0).",
      "SECONDS"};
  QCommandLineOption timeout{
      "timeout", "latency: give up on a figure after this long (default 10).",
      "SECONDS"};
  QCommandLineOption verbose{"verbose",
                             "Tell on stderr when a device starts and stops."};
};

struct Failure {
  QString text;
};

std::optional<int> wholeNumber(const QString &text) {
  bool ok = false;
  const int value = QLocale::c().toInt(text, &ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> decimalNumber(const QString &text) {
  bool ok = false;
  const double value = QLocale::c().toDouble(text, &ok);
  return ok && std::isfinite(value) ? std::optional<double>(value)
                                    : std::nullopt;
}

// The option's value as a whole number of at least `minimum`, or why not.
int wholeAtLeast(const QCommandLineParser &parser,
                 const QCommandLineOption &option, int minimum) {
  const QString text = parser.value(option);
  const auto value = wholeNumber(text);
  if (!value || *value < minimum)
    throw Failure{QString("--%1 takes a whole number of at least %2, not '%3'")
                      .arg(option.names().first())
                      .arg(minimum)
                      .arg(text)};
  return *value;
}

double decimalAtLeast(const QCommandLineParser &parser,
                      const QCommandLineOption &option, double minimum,
                      bool strictly) {
  const QString text = parser.value(option);
  const auto value = decimalNumber(text);
  if (!value || *value < minimum || (strictly && *value == minimum))
    throw Failure{QString("--%1 takes a number %2 %3, not '%4'")
                      .arg(option.names().first())
                      .arg(strictly ? "above" : "of at least")
                      .arg(minimum)
                      .arg(text)};
  return *value;
}

void refuseFor(const QCommandLineParser &parser,
               const QList<const QCommandLineOption *> &options,
               const QString &command) {
  for (const QCommandLineOption *option : options)
    if (parser.isSet(*option))
      throw Failure{QString("--%1 is not an option of %2")
                        .arg(option->names().first(), command)};
}

void require(const QCommandLineParser &parser,
             const QList<const QCommandLineOption *> &options,
             const QString &command) {
  for (const QCommandLineOption *option : options)
    if (!parser.isSet(*option))
      throw Failure{
          QString("%1 needs --%2").arg(command, option->names().first())};
}

std::vector<SettingAssignment> settingAssignments(const QStringList &values) {
  std::vector<SettingAssignment> settings;
  for (const QString &text : values) {
    const qsizetype equals = text.indexOf('=');
    if (equals <= 0)
      throw Failure{QString("--set takes ID=VALUE, not '%1'").arg(text)};
    settings.push_back(
        {text.left(equals).toLocal8Bit(), text.mid(equals + 1).toLocal8Bit()});
  }
  return settings;
}

void readMeasurementOptions(const QCommandLineParser &parser, const Options &o,
                            ProbeOptions &options) {
  options.device = parser.value(o.device);
  options.output = wholeAtLeast(parser, o.out, 0);
  options.input = wholeAtLeast(parser, o.in, 0);
  if (parser.isSet(o.buffer))
    options.bufferFrames = wholeAtLeast(parser, o.buffer, 1);
  options.settings = settingAssignments(parser.values(o.set));
  if (parser.isSet(o.warmup))
    options.warmupSeconds = decimalAtLeast(parser, o.warmup, 0, false);
  options.verbose = parser.isSet(o.verbose);
}

ProbeOptions readOptions(const QCommandLineParser &parser, const Options &o) {
  const QStringList positional = parser.positionalArguments();
  if (positional.isEmpty())
    throw Failure{"no command given: list, latency or dropouts"};
  if (positional.size() > 1)
    throw Failure{QString("unexpected argument '%1'").arg(positional[1])};
  const QString command = positional.first();

  ProbeOptions options;
  if (parser.isSet(o.json) && parser.isSet(o.csv))
    throw Failure{"--json and --csv exclude each other"};
  if (parser.isSet(o.json)) options.format = OutputFormat::json;
  if (parser.isSet(o.csv)) options.format = OutputFormat::csv;

  const QList<const QCommandLineOption *> measuring = {
      &o.device, &o.out, &o.in, &o.buffer, &o.set, &o.warmup, &o.verbose};
  const QList<const QCommandLineOption *> latencyOnly = {
      &o.sweep, &o.repeat, &o.plot, &o.maxExtra, &o.timeout};
  const QList<const QCommandLineOption *> dropoutsOnly = {&o.seconds,
                                                          &o.maxDropouts};
  if (command == "list") {
    options.command = Command::list;
    if (options.format == OutputFormat::csv)
      throw Failure{"--csv is not an option of list"};
    refuseFor(parser, measuring + latencyOnly + dropoutsOnly, command);
    return options;
  }
  if (command == "latency") {
    options.command = Command::latency;
    refuseFor(parser, dropoutsOnly, command);
    require(parser, {&o.device, &o.out, &o.in}, command);
    readMeasurementOptions(parser, o, options);
    options.sweep = parser.isSet(o.sweep);
    if (options.sweep && parser.isSet(o.buffer))
      throw Failure{"--buffer and --sweep exclude each other"};
    if (parser.isSet(o.repeat))
      options.repeat = wholeAtLeast(parser, o.repeat, 1);
    if (parser.isSet(o.plot)) {
      if (!options.sweep) throw Failure{"--plot draws a sweep: add --sweep"};
      options.plotPath = parser.value(o.plot);
    }
    if (parser.isSet(o.maxExtra))
      options.maxExtraFrames = decimalAtLeast(parser, o.maxExtra, -1e9, false);
    if (parser.isSet(o.timeout))
      options.timeoutSeconds = decimalAtLeast(parser, o.timeout, 0, true);
    return options;
  }
  if (command == "dropouts") {
    options.command = Command::dropouts;
    refuseFor(parser, latencyOnly, command);
    require(parser, {&o.device, &o.out, &o.in, &o.seconds}, command);
    readMeasurementOptions(parser, o, options);
    options.seconds = decimalAtLeast(parser, o.seconds, 0, true);
    if (parser.isSet(o.maxDropouts))
      options.maxDropouts = wholeAtLeast(parser, o.maxDropouts, 0);
    return options;
  }
  throw Failure{
      QString("unknown command '%1': list, latency or dropouts").arg(command)};
}

}  // namespace

ParsedCommandLine parseCommandLine(const QStringList &arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(kDescription);
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument("command", "list, latency or dropouts");
  const Options o;
  parser.addOptions({o.json, o.csv, o.device, o.out, o.in, o.buffer, o.sweep,
                     o.repeat, o.seconds, o.plot, o.maxExtra, o.maxDropouts,
                     o.set, o.warmup, o.timeout, o.verbose});

  ParsedCommandLine parsed;
  if (!parser.parse(arguments)) {
    parsed.text = parser.errorText();
    return parsed;
  }
  if (parser.isSet(help)) {
    parsed.outcome = ParsedCommandLine::Outcome::help;
    parsed.text = parser.helpText();
    return parsed;
  }
  if (parser.isSet(version)) {
    parsed.outcome = ParsedCommandLine::Outcome::version;
    return parsed;
  }
  try {
    parsed.options = readOptions(parser, o);
    parsed.outcome = ParsedCommandLine::Outcome::run;
  } catch (const Failure &failure) {
    parsed.text = failure.text;
  }
  return parsed;
}

}  // namespace quorvel::probe
