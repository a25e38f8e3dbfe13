// The whole program under PipeWire's JACK, each test with a daemon of its
// own: the window lists it, relays what a feeder plays frame for frame and
// tells when the daemon dies (the suite every backend runs), at whatever
// quantum the graph runs (chosen before Start or changed while the relay
// runs).
#include <jack/jack.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BASS.h"
#include "BassASIO.h"
#include "Colours.h"
#include "DriverRegistry.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "JackTestClients.h"
#include "ListBox.h"
#include "PipeWireDaemon.h"
#include "RelayTrace.h"
#include "WindowRelaySuite.h"
#include "fmMain.h"

using quorvel::testing::ChildLaunch;
using quorvel::testing::ChildProcess;
using quorvel::testing::countingSignal;
using quorvel::testing::PipeWireDaemon;
using quorvel::testing::Recorder;
using quorvel::testing::RelayTrace;
using quorvel::testing::SignalFeeder;
using quorvel::testing::traceRelay;
using quorvel::testing::WindowRelayRig;

namespace {

constexpr int kQuantum = 256;  // the daemon's own
constexpr int kRate = 48000;
// Offsets between clients are at most a quantum or two.
constexpr long kSearchFrames = 4096;
// A loaded machine glitches now and then, a cycle or a few at a time; a
// relay that loses its place, repeats or drops frames at every cycle, or
// plays the wrong channel is disturbed far more often or far longer.
constexpr long kGlitchesPerSecond = 1;
constexpr long kGlitchCycles = 4;

long redLines(const TForm1 &form) {
  const auto lines = gui_test::shownLines(*form.reLog);
  return long(std::count_if(lines.begin(), lines.end(), [](const auto &line) {
    return line.colour == clRed;
  }));
}

QString describe(const RelayTrace &trace) {
  return QStringLiteral(
             "first sound %1, offset %2, %3 frames disturbed in %4 runs (the "
             "longest %5, the first at %6)")
      .arg(trace.firstSound)
      .arg(trace.offset)
      .arg(trace.disturbedFrames)
      .arg(trace.disturbances)
      .arg(trace.longestDisturbance)
      .arg(trace.firstDisturbance);
}

// The cycle size the host reports for the running relay.
int relayFrames() {
  BASS_ASIO_STATUS status{};
  return BASS_ASIO_GetStatus(&status) ? int(status.frames) : -1;
}

struct Cycles {
  int shortest, longest;  // of the recording
  long changes;           // of the quantum while recording
};

// A PipeWire daemon of the test's own; the feeder plays into Quorvel's
// inputs, the recorder takes Quorvel's outputs and, straight from the
// feeder, the reference. The test's own clients of a dead daemon stay
// open, as other programs' would.
class PipeWireWindowRig final : public WindowRelayRig {
 public:
  QString failure() const override {
    return daemon_.ready() ? QString() : QString::fromStdString(daemon_.log());
  }

  // The daemon's device with its first input and output pair, as a user
  // would start it.
  void startRelay(TForm1 &form) override {
    QCOMPARE(form.lstAsioDevices->item(0)->text(),
             QStringLiteral("PipeWire JACK (") +
                 QString::fromStdString(daemon_.name()) + QStringLiteral(")"));
    QCOMPARE(form.lstAsioDevices->selectedIndex(), 0);
    QVERIFY(gui_test::startOnFirstChannels(form));
  }

  void checkRelaysSampleForSample(TForm1 &form) override {
    QCOMPARE(form.lstAsioInputs->item(0)->text(),
             QStringLiteral("0 : Test Source:capture_1"));
    QCOMPARE(form.lstAsioOutputs->item(1)->text(),
             QStringLiteral("1 : Test Sink:playback_FR"));
    connectFeederAndRecorder(2 * kRate);
    if (QTest::currentTestFailed()) return;
    QVERIFY(recorder_->waitUntilFull());
    QCOMPARE(int(recorder_->lastCycleFrames()), kQuantum);
    expectRelayFollowsFeeder({kQuantum, kQuantum, 0});
    if (QTest::currentTestFailed()) return;
    QCOMPARE(gui_test::lampCode(form), QStringLiteral("lll"));
    QCOMPARE(form.lblBufSize->text(), QString::number(kQuantum));
  }

  void waitUntilRelaying(TForm1 &) override {
    connectFeederAndRecorder(kRate / 2);
    if (QTest::currentTestFailed()) return;
    QVERIFY(recorder_->waitUntilFull());
    QVERIFY2(traceChannel(0).firstSound >= 0, "the relay stayed silent");
  }

  Death death() const override {
    return {QStringLiteral(". ASIO device stopped : server gone"), 1000};
  }
  void killServer() override { daemon_.kill(); }

  void dropClients() override {
    forcer_.reset();
    watcher_.reset();
    recorder_.reset();
    feeder_.reset();
  }

  PipeWireDaemon &daemon() { return daemon_; }
  Recorder &recorder() { return *recorder_; }
  std::unique_ptr<Recorder> &watcher() { return watcher_; }
  std::unique_ptr<ChildProcess> &forcer() { return forcer_; }

  // The feeder plays into Quorvel's inputs; the recorder takes Quorvel's
  // outputs and, straight from the feeder, the reference.
  void connectFeederAndRecorder(std::size_t frames) {
    feeder_ = std::make_unique<SignalFeeder>(2, countingSignal);
    recorder_ = std::make_unique<Recorder>(4, frames);
    QVERIFY(feeder_->activate());
    QVERIFY(recorder_->activate());
    for (int k = 0; k < 2; ++k) {
      const std::string n = std::to_string(k + 1);
      QVERIFY(feeder_->connect(feeder_->output(k), "Quorvel:in_" + n));
      QVERIFY(feeder_->connect("Quorvel:out_" + n, recorder_->input(k)));
      QVERIFY(feeder_->connect(feeder_->output(k), recorder_->input(k + 2)));
    }
    recorder_->record();
  }

  // Each output carries its input channel frame for frame, a whole number
  // of cycles off the reference, but for a few short disturbances: one at
  // each quantum change, one at each xrun, and the glitches of a loaded
  // machine, which PipeWire does not report as xruns.
  void expectRelayFollowsFeeder(Cycles cycles) {
    const long seconds = long(recorder_->samples(0).size()) / kRate;
    const long allowed =
        cycles.changes + recorder_->xruns() + kGlitchesPerSecond * seconds + 1;
    for (int k = 0; k < 2; ++k) {
      const RelayTrace trace = traceChannel(k);
      const QString what = QStringLiteral("output %1: %2, %3 xruns")
                               .arg(k + 1)
                               .arg(describe(trace))
                               .arg(recorder_->xruns());
      QVERIFY2(trace.firstSound >= 0, qPrintable(what));
      QVERIFY2(trace.offset % cycles.shortest == 0 &&
                   std::labs(trace.offset) <= cycles.longest,
               qPrintable(what));
      QVERIFY2(trace.disturbances <= allowed &&
                   trace.longestDisturbance <= kGlitchCycles * cycles.longest,
               qPrintable(what));
    }
  }

 private:
  RelayTrace traceChannel(int k) const {
    return traceRelay(recorder_->samples(k), recorder_->samples(k + 2),
                      kSearchFrames);
  }

  PipeWireDaemon daemon_;
  std::unique_ptr<SignalFeeder> feeder_;
  std::unique_ptr<Recorder> recorder_;
  std::unique_ptr<Recorder> watcher_;
  std::unique_ptr<ChildProcess> forcer_;
};

}  // namespace

class PipeWireWindowTest : public quorvel::testing::WindowRelaySuite {
  Q_OBJECT

 public:
  PipeWireWindowTest()
      : WindowRelaySuite([] { return std::make_unique<PipeWireWindowRig>(); }) {
  }

 private:
  PipeWireWindowRig &pipeWire() {
    return static_cast<PipeWireWindowRig &>(rig());
  }

 private slots:
  void startsAtTheQuantumChosenBeforeStart_data() {
    QTest::addColumn<bool>("byMetadata");
    QTest::newRow("clock.force-quantum in the settings") << true;
    QTest::newRow("another client asking for 1024 frames") << false;
  }

  void startsAtTheQuantumChosenBeforeStart() {
    PipeWireWindowRig &pw = pipeWire();
    QFETCH(bool, byMetadata);
    constexpr int kForced = 1024;
    pw.watcher() = std::make_unique<Recorder>(1, 1, "watcher");
    if (byMetadata) {
      QVERIFY(pw.daemon().forceQuantum(kForced));
    } else {
      // A client of another process. Its latency counts once it is linked
      // to the card while nothing else runs there: PipeWire picks the
      // quantum when the card's graph starts, not while it runs.
      ChildLaunch forcer;
      forcer.arguments = {"jack_iodelay"};
      forcer.environment = {"PIPEWIRE_LATENCY=" + std::to_string(kForced) +
                            "/" + std::to_string(kRate)};
      pw.forcer() = std::make_unique<ChildProcess>(forcer);
      QVERIFY(pw.forcer()->started());
      QTRY_VERIFY(!pw.watcher()->ports("jack_delay:out").empty());
      QVERIFY(pw.watcher()->connect("jack_delay:out", "Test Sink:playback_FL"));
      QVERIFY(pw.watcher()->connect("Test Source:capture_1", "jack_delay:in"));
    }
    // A client on the card's clock sees the new size once it holds.
    QVERIFY(pw.watcher()->activate());
    QVERIFY(
        pw.watcher()->connect("Test Source:capture_1", pw.watcher()->input(0)));
    QTRY_COMPARE(int(pw.watcher()->lastCycleFrames()), kForced);

    QElapsedTimer sinceStart;
    sinceStart.start();
    rig().startRelay(form());
    if (QTest::currentTestFailed()) return;
    // Read at Start, or brought by the host's reset notification should
    // the size read before activation not be the graph's.
    QTRY_COMPARE_WITH_TIMEOUT(form().lblBufSize->text(),
                              QString::number(kForced), 1000);
    QVERIFY(sinceStart.elapsed() < 1000);
    QCOMPARE(relayFrames(), kForced);
    QCOMPARE(gui_test::lampCode(form()), QStringLiteral("lll"));

    pw.connectFeederAndRecorder(2 * kRate);
    if (QTest::currentTestFailed()) return;
    QVERIFY(pw.recorder().waitUntilFull());
    QCOMPARE(int(pw.recorder().lastCycleFrames()), kForced);
    pw.expectRelayFollowsFeeder({kForced, kForced, 0});
    if (QTest::currentTestFailed()) return;
    QCOMPARE(form().lblBufSize->text(), QString::number(kForced));
  }

  void relaysOnWhileTheQuantumChanges() {
    PipeWireWindowRig &pw = pipeWire();
    rig().startRelay(form());
    if (QTest::currentTestFailed()) return;
    pw.connectFeederAndRecorder(4 * kRate);
    if (QTest::currentTestFailed()) return;
    // Back by forcing the daemon's own size: lifting the force (0) leaves
    // the running graph at the last forced one.
    const std::vector<int> sizes = {512, 128, kQuantum};
    for (const int size : sizes) {
      const long cycles = pw.recorder().cyclesSeen();
      QTRY_VERIFY(pw.recorder().cyclesSeen() > cycles + 40);  // a while at each
      QVERIFY(pw.daemon().forceQuantum(size));
      QTRY_COMPARE(int(pw.recorder().lastCycleFrames()), size);
      // The host's reset notification brings the new figures.
      QTRY_COMPARE_WITH_TIMEOUT(form().lblBufSize->text(),
                                QString::number(size), 1000);
    }
    // The last change lies inside the recording.
    QVERIFY(!pw.recorder().waitUntilFull(std::chrono::seconds(0)));
    QVERIFY(pw.recorder().waitUntilFull());
    pw.expectRelayFollowsFeeder({128, 512, long(sizes.size())});
    if (QTest::currentTestFailed()) return;
    QCOMPARE(gui_test::lampCode(form()), QStringLiteral("lll"));
    QCOMPARE(redLines(form()), 0);
  }
};

QTEST_MAIN(PipeWireWindowTest)
#include "PipeWireWindowTest.moc"
