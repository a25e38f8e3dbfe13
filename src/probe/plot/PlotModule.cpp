// The probe's plot painter, a module of its own: Qt and the some 40
// libraries it brings are loaded only when a command draws, never for the
// others.
#include <QGuiApplication>
#include <cstdio>
#include <type_traits>

#include "PlotModuleEntry.h"
#include "QtPlotPainter.h"

namespace {

// Qt's own warnings (a missing XDG_RUNTIME_DIR on a headless machine, font
// fallbacks) are not the probe's: stderr carries only the probe's reason,
// so scripts can read it. Critical and fatal messages still pass.
void keepOnlyGraveQtMessages(QtMsgType type, const QMessageLogContext &,
                             const QString &message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "quorvel-probe: Qt: %s\n", qPrintable(message));
}

// Fonts need a QGuiApplication; the offscreen platform needs no display.
// Made when the first plot is drawn, and kept until the process ends.
void ensureGuiApplication() {
  if (QGuiApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(keepOnlyGraveQtMessages);
  static int argc = 1;
  static char name[] = "quorvel-probe";
  static char *argv[] = {name, nullptr};
  static QGuiApplication application(argc, argv);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool
quorvel_probe_encode_plot_1(const quorvel::plot::Plot *plot, const char *format,
                            std::string *bytes, std::string *error) {
  ensureGuiApplication();
  const QByteArray image = quorvel::plot::encodePlotImage(*plot, format);
  if (image.isEmpty()) {
    *error = std::string("Qt writes no ") + format + " image";
    return false;
  }
  bytes->assign(image.constData(), std::size_t(image.size()));
  return true;
}

// The entry keeps the type the probe calls it by.
static_assert(std::is_same_v<decltype(&quorvel_probe_encode_plot_1),
                             quorvel::probe::EncodePlotEntry>);
