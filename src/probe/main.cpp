// quorvel-probe: the round trip and dropouts of an audio device's loopback,
// from the command line, over the same host and drivers as Quorvel.
#include <QGuiApplication>
#include <clocale>
#include <cstdio>

#include "Commands.h"
#include "ProbeOptions.h"

using namespace quorvel::probe;

namespace {

// Qt's own warnings (a missing XDG_RUNTIME_DIR on a headless machine, font
// fallbacks) are not the probe's: stderr carries only the probe's reason,
// so scripts can read it. Critical and fatal messages still pass.
void keepOnlyGraveQtMessages(QtMsgType type, const QMessageLogContext &,
                             const QString &message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "quorvel-probe: Qt: %s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char *argv[]) {
  // The probe never shows a window; the plot is painted into an image, and
  // fonts need a QGuiApplication. The offscreen platform works with no
  // display at all.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(keepOnlyGraveQtMessages);
  QGuiApplication app(argc, argv);
  QCoreApplication::setApplicationName("quorvel-probe");
  QCoreApplication::setApplicationVersion(QUORVEL_VERSION);
  // Settings values go to the drivers as C-locale text.
  std::setlocale(LC_NUMERIC, "C");

  const ParsedCommandLine parsed = parseCommandLine(app.arguments());
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::help:
      std::fputs(qPrintable(parsed.text), stdout);
      return 0;
    case ParsedCommandLine::Outcome::version:
      std::printf("quorvel-probe %s\n", QUORVEL_VERSION);
      return 0;
    case ParsedCommandLine::Outcome::error:
      std::fprintf(stderr, "quorvel-probe: %s (see --help)\n",
                   qPrintable(parsed.text));
      return int(ExitStatus::couldNotMeasure);
    case ParsedCommandLine::Outcome::run:
      break;
  }
  const ProbeOptions &options = parsed.options;
  Verdict verdict;
  switch (options.command) {
    case Command::list:
      verdict = runList(options);
      break;
    case Command::latency:
      verdict = runLatency(options);
      break;
    case Command::dropouts:
      verdict = runDropouts(options);
      break;
  }
  if (!verdict.reason.isEmpty())
    std::fprintf(stderr, "quorvel-probe: %s\n", qPrintable(verdict.reason));
  return int(verdict.status);
}
