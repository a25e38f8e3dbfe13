// The whole program on an ALSA PCM: the window relays what a feeder plays
// into the PCM's capture to its playback, which a recorder takes, sample
// for sample; the latency labels show what the driver reports. Run with
// QUORVEL_SCREENSHOT=<file.png> it saves the window while relaying. A
// server killed mid-relay shows as a lost device.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "AlsaRig.h"
#include "BASS.h"
#include "BassASIO.h"
#include "Colours.h"
#include "DriverRegistry.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "ListBox.h"
#include "fmMain.h"

using namespace quorvel::testing;

namespace {

constexpr const char *kRelayDevice = "ALSA: Quorvel rig: relay";

int rowOf(ListBox *list, const QString &text) {
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->text() == text) return row;
  return -1;
}

// The delay from `reference` to `relayed`, from the first relayed sound whose
// source the reference holds (the relay may already sound when the
// recording starts), and the frames after it that differ; -1 if none.
std::pair<long, long> delayAndMismatches(const std::vector<float> &relayed,
                                         const std::vector<float> &reference) {
  for (std::size_t i = 0; i < relayed.size() / 2; ++i) {
    if (relayed[i] == 0.f) continue;
    const auto source = std::find(reference.begin(),
                                  reference.begin() + long(i) + 1, relayed[i]);
    if (source == reference.begin() + long(i) + 1) continue;
    const long delay = long(i) - long(source - reference.begin());
    long mismatches = 0;
    for (std::size_t f = i; f < relayed.size(); ++f)
      mismatches += relayed[f] != reference[std::size_t(long(f) - delay)];
    return {delay, mismatches};
  }
  return {-1, -1};
}

}  // namespace

class AlsaWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    rig_ = std::make_unique<AlsaRig>();
    QVERIFY(rig_->ready());
    // The PCM connects to these when it starts: they come first.
    feeder_ = std::make_unique<SignalFeeder>(2, countingSignal);
    recorder_ = std::make_unique<Recorder>(4, 48000);  // relayed, reference
    QVERIFY(feeder_->activate());
    QVERIFY(recorder_->activate());
    for (int k = 0; k < 2; ++k)
      QVERIFY(feeder_->connect(feeder_->output(k), recorder_->input(k + 2)));
    setenv("QUORVEL_ALSA_PCMS", "rig_relay", 1);
    quorvel::bassasio::setDriverDiscovery({});  // lists the devices afresh
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  void cleanup() {
    form_.reset();  // its Stop sequence closes the device
    BASS_Free();
    recorder_.reset();
    feeder_.reset();
    rig_.reset();
    unsetenv("QUORVEL_ALSA_PCMS");
  }

  void listsTheAlsaDeviceAfterJackAndBeforeTheVirtualOne() {
    QStringList names;
    for (int row = 0; row < form_->lstAsioDevices->count(); ++row)
      names << form_->lstAsioDevices->item(row)->text();
    const int alsa = names.indexOf(QString::fromUtf8(kRelayDevice));
    QVERIFY2(alsa > 0, qPrintable(names.join(", ")));
    QVERIFY(names.first().startsWith(QStringLiteral("JACK")));
    QVERIFY(names.last().contains(QStringLiteral("Virtual")) ||
            alsa == names.size() - 2);
  }

  void relaysSampleForSampleAfterTheReportedLatency() {
    const int row =
        rowOf(form_->lstAsioDevices, QString::fromUtf8(kRelayDevice));
    QVERIFY(row >= 0);
    gui_test::clickItem(form_->lstAsioDevices, row);
    form_->lstAsioInputs->selectIndex(0);
    form_->lstAsioOutputs->selectIndex(0);
    QTest::mouseClick(form_->btnStart, Qt::LeftButton);
    QVERIFY(gui_test::logHas(*form_, QStringLiteral(". BASS ASIO Started OK."),
                             clLime));
    QCOMPARE(form_->lblBufSize->text(), QStringLiteral("256"));
    recorder_->record();
    QVERIFY(recorder_->waitUntilFull());
    const long reported = long(BASS_ASIO_GetLatency(BASS_ASIO_TRUE) +
                               BASS_ASIO_GetLatency(BASS_ASIO_FALSE));
    for (int k = 0; k < 2; ++k) {
      const auto [delay, mismatches] =
          delayAndMismatches(recorder_->samples(k), recorder_->samples(k + 2));
      QVERIFY2(delay >= 0, "the relay stayed silent");
      // Capture and playback are one device: the relay adds exactly what
      // the driver reports, and no frame is lost or doubled.
      if (recorder_->xruns() == 0) {
        QCOMPARE(delay, reported);
        QCOMPARE(mismatches, 0L);
      }
    }
    if (const char *path = std::getenv("QUORVEL_SCREENSHOT")) {
      QTest::qWait(500);  // levels settle
      QVERIFY(form_->grab().save(QString::fromLocal8Bit(path)));
    }
  }

  void serverKilledMidRelayShowsTheLostDeviceThenInitFails() {
    startRelayOnFirstChannels();
    // The test's own clients of the server go first, leaving Quorvel's
    // alone as in real use.
    recorder_.reset();
    feeder_.reset();
    rig_->dropLoop();
    rig_->server().kill();
    QTRY_VERIFY_WITH_TIMEOUT(
        gui_test::logHas(
            *form_,
            QStringLiteral(". ASIO device stopped : device stopped "
                           "delivering"),
            clRed),
        5000);
    QCOMPARE(gui_test::lampCode(*form_), QStringLiteral("llr"));
    QTest::mouseClick(form_->btnStop, Qt::LeftButton);
    QVERIFY(gui_test::logHas(*form_, QStringLiteral(". BASS closed."), clLime));
    QTest::mouseClick(form_->btnStart, Qt::LeftButton);
    QVERIFY(gui_test::logHas(*form_,
                             QStringLiteral(". BASS ASIO Init Error : .") +
                                 QString::number(BASS_ASIO_ERROR_DRIVER),
                             clRed));
  }

 private:
  // The relay PCM with its first input and output, as a user would start
  // it.
  void startRelayOnFirstChannels() {
    const int row =
        rowOf(form_->lstAsioDevices, QString::fromUtf8(kRelayDevice));
    QVERIFY(row >= 0);
    gui_test::clickItem(form_->lstAsioDevices, row);
    form_->lstAsioInputs->selectIndex(0);
    form_->lstAsioOutputs->selectIndex(0);
    QTest::mouseClick(form_->btnStart, Qt::LeftButton);
    QVERIFY(gui_test::logHas(*form_, QStringLiteral(". BASS ASIO Started OK."),
                             clLime));
  }

  std::unique_ptr<AlsaRig> rig_;
  std::unique_ptr<SignalFeeder> feeder_;
  std::unique_ptr<Recorder> recorder_;
  std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(AlsaWindowTest)
#include "AlsaWindowTest.moc"
