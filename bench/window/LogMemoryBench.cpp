// What the event log costs a window left open for days: Quorvel's window
// on the offscreen platform over the virtual device, run through Start and
// Stop N times (1,000 unless given), its resident memory read before and
// after, beside the bytes of text those cycles logged. The baseline beside
// it is the same lines kept as bare strings: the least any log can cost.
//   quorvel_bench_log_memory [CYCLES]
#include <QApplication>
#include <QStringList>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "AppFonts.h"
#include "EventLog.h"
#include "fmMain.h"

namespace {

// Resident set size in bytes, from the kernel's own count.
long residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096;
}

QStringList logLines(const EventLog &log) {
  QStringList lines;
  for (const EventLog::Line &line : log.lines()) lines.append(line.text);
  return lines;
}

}  // namespace

int main(int argc, char *argv[]) {
  // Only the virtual device: no JACK server, no ALSA PCM.
  setenv("JACK_DEFAULT_SERVER", "quorvel-log-bench-none", 1);
  setenv("QUORVEL_ALSA_PCMS", "", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quorvel-log-bench"));
  registerDesignFonts();
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 1000;

  TForm1 form;
  form.show();
  // A few cycles first: caches, fonts and the device warm up once.
  for (int i = 0; i < 20; ++i) {
    form.btnStartClick();
    form.btnStopClick();
    QCoreApplication::processEvents();
  }
  const qsizetype linesBefore = form.reLog->lines().size();
  const qsizetype charsBefore = form.reLog->document()->characterCount();
  const long before = residentBytes();
  for (int i = 0; i < cycles; ++i) {
    form.btnStartClick();
    form.btnStopClick();
    QCoreApplication::processEvents();
  }
  const long after = residentBytes();
  const qsizetype lines = form.reLog->lines().size() - linesBefore;
  const double textBytes =
      double(form.reLog->document()->characterCount() - charsBefore) * 2;

  // The baseline: the same lines as bare strings.
  const QStringList all = logLines(*form.reLog);
  const long stringsBefore = residentBytes();
  QStringList kept;
  for (int i = 0; i < 3; ++i)  // enough copies to rise above page noise
    for (const QString &line : all)
      kept.append(QString(line.data(), line.size()));
  const long stringsAfter = residentBytes();

  const double perCycle = double(after - before) / cycles;
  const double baselinePerCycle =
      double(stringsAfter - stringsBefore) / 3 /
      (double(all.size()) / (lines / double(cycles)));
  std::printf(
      "cycles %d, log lines %lld (%.1f per cycle), text %.0f B per cycle\n",
      cycles, static_cast<long long>(lines), double(lines) / cycles,
      textBytes / cycles);
  std::printf(
      "RSS growth per cycle: log %.0f B, bare strings %.0f B, "
      "ratio %.2f\n",
      perCycle, baselinePerCycle,
      baselinePerCycle > 0 ? perCycle / baselinePerCycle : 0.0);
  return 0;
}
