// What the real quorvel-probe loads: no Qt library for the commands that
// draw nothing (read from the dynamic loader's own record of every object
// it maps, dlopen'ed ones included), Qt only once --plot draws, and the
// plot then is the picture Qt's painter of the same report paints; a plot
// file that cannot be written is told in one true line.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <set>

#include "ProbeProcess.h"
#include "QtPlotPainter.h"
#include "SweepPlot.h"

namespace probe_test {
namespace {

const QString kDevice = "Quorvel Virtual Device";
const QStringList kLoop = {"--device", kDevice, "--out", "0", "--in", "4"};

// The file names of every object the loader mapped into the process, from
// LD_DEBUG=files written to files of the test's own (stderr stays the
// probe's).
struct Loaded {
  ProbeOutcome run;
  std::set<std::string> objects;

  bool hasQt() const {
    for (const std::string &object : objects)
      if (object.starts_with("libQt6")) return true;
    return false;
  }
};

Loaded runRecordingLoads(const QStringList &arguments) {
  QTemporaryDir dir;
  QProcessEnvironment environment = withoutJack();
  environment.insert("LD_DEBUG", "files");
  environment.insert("LD_DEBUG_OUTPUT", dir.filePath("loads"));
  Loaded loaded;
  loaded.run = runProbe(arguments, environment);
  static const QRegularExpression mapped(
      R"(file=(\S+) \[\d+\];\s+generating link map)");
  for (const QString &name : QDir(dir.path()).entryList({"loads.*"})) {
    QFile log(dir.filePath(name));
    if (!log.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromLocal8Bit(log.readAll());
    for (const QRegularExpressionMatch &m : mapped.globalMatch(text))
      loaded.objects.insert(QFileInfo(m.captured(1)).fileName().toStdString());
  }
  return loaded;
}

struct Command {
  const char *name;
  QStringList arguments;
};

void PrintTo(const Command &command, std::ostream *out) {
  *out << command.name;
}

class ProbeLoads : public testing::TestWithParam<Command> {};

TEST_P(ProbeLoads, NoQtLibraryForACommandThatDrawsNothing) {
  const Loaded loaded = runRecordingLoads(GetParam().arguments);
  ASSERT_EQ(loaded.run.exitCode, 0) << loaded.run.err.constData();
  // The record is there: the C library and the probe's own libraries.
  EXPECT_TRUE(loaded.objects.contains("libc.so.6"));
  EXPECT_FALSE(loaded.hasQt());
  for (const std::string &object : loaded.objects)
    EXPECT_FALSE(object.starts_with("libQt6")) << object;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProbeLoads,
    testing::Values(Command{"List", {"list"}},
                    Command{"ListJson", {"list", "--json"}},
                    Command{"Latency", QStringList{"latency"} + kLoop},
                    Command{"LatencyCsvAtABuffer",
                            QStringList{"latency", "--csv", "--buffer", "256"} +
                                kLoop}),
    [](const auto &info) { return std::string(info.param.name); });

// The report as the probe measured it, read back from its JSON (numbers
// printed so that they read back exactly): what the plot is drawn from.
quorvel::probe::LatencyReport reportOf(const QJsonObject &json) {
  quorvel::probe::LatencyReport report;
  report.device.summary.name = json["device"]["name"].toString().toStdString();
  report.output = json["output"]["channel"].toInt();
  report.input = json["input"]["channel"].toInt();
  for (const QJsonValue b : json["buffers"].toArray()) {
    quorvel::probe::BufferMeasurement buffer;
    buffer.requestedFrames = b["bufferFrames"].toInt();
    buffer.started = b["started"].toBool();
    buffer.frames = b["cycleFrames"].toInt();
    buffer.sampleRate = b["sampleRate"].toDouble();
    buffer.reportedInput = b["reported"]["input"].toInt();
    buffer.reportedOutput = b["reported"]["output"].toInt();
    const QJsonValue measured = b["measured"];
    buffer.measured.count = measured["count"].toInt();
    buffer.measured.mean = measured["mean"].toDouble();
    buffer.measured.minimum = measured["minimum"].toDouble();
    buffer.measured.maximum = measured["maximum"].toDouble();
    for (const QJsonValue r : b["runs"].toArray()) {
      quorvel::probe::LatencyRun run;
      run.result.hasFigure = r.toObject().contains("measured");
      if (!run.result.hasFigure)
        run.failure = r["failure"].toString().toStdString();
      buffer.runs.push_back(run);
    }
    report.buffers.push_back(buffer);
  }
  return report;
}

class ProbePlot : public testing::Test {
 protected:
  // Qt's painter needs an application for its fonts, as the module has.
  static void SetUpTestSuite() {
    if (QGuiApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "probe_libraries_test";
    static char *argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
  }
};

TEST_F(ProbePlot, LoadsQtOnlyToDrawAndDrawsWhatQtsPainterPaints) {
  QTemporaryDir dir;
  const QString png = dir.filePath("sweep.png");
  const Loaded loaded =
      runRecordingLoads(QStringList{"latency", "--sweep", "--json", "--plot",
                                    png, "--set", "loopback-delay=12.37"} +
                        kLoop);
  ASSERT_EQ(loaded.run.exitCode, 0) << loaded.run.err.constData();
  EXPECT_TRUE(loaded.objects.contains("libQt6Gui.so.6"));
  EXPECT_TRUE(loaded.objects.contains("quorvel-probe-plot.so"));

  QImage written;
  ASSERT_TRUE(written.load(png, "png"));
  const QJsonObject json = loaded.run.json();
  ASSERT_EQ(json["buffers"].toArray().size(), 7);
  const QImage painted =
      quorvel::plot::plotImage(quorvel::probe::sweepPlot(reportOf(json)));
  EXPECT_EQ(written.convertToFormat(painted.format()), painted);
}

TEST(ProbePlotFile, OnAFullDeviceSaysSoInOneLine) {
  QTemporaryDir dir;
  const QString full = dir.filePath("full.png");
  ASSERT_TRUE(QFile::link("/dev/full", full));
  const ProbeOutcome run = runProbe(
      QStringList{"latency", "--sweep", "--json", "--plot", full} + kLoop);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.errLines(),
            QStringList{"quorvel-probe: could not write the plot to " + full +
                        ": No space left on device"});
  // The figures are still printed, with the reason.
  EXPECT_EQ(run.json()["buffers"].toArray().size(), 7);
  EXPECT_EQ(run.json()["exitStatus"].toInt(), 2);
}

}  // namespace
}  // namespace probe_test
