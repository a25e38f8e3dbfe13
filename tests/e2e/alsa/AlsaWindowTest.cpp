// The whole program on an ALSA PCM: the window relays what a feeder plays
// into the PCM's capture to its playback, which a recorder takes, sample
// for sample; the latency labels show what the driver reports. Run with
// QUORVEL_SCREENSHOT=<file.png> it saves the window while relaying. A
// server killed mid-relay shows as a lost device.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "AlsaRig.h"
#include "BASS.h"
#include "BassASIO.h"
#include "Colours.h"
#include "DriverRegistry.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "ListBox.h"
#include "ProcessEnvironment.h"
#include "RelayCheck.h"
#include "fmMain.h"

using namespace quorvel::testing;

namespace {

constexpr const char *kRelayDevice = "ALSA: Quorvel rig: relay";

int rowOf(ListBox *list, const QString &text) {
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->text() == text) return row;
  return -1;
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
    quorvel::testing::setEnvironment("QUORVEL_ALSA_PCMS", "rig_relay");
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
    quorvel::testing::clearEnvironment("QUORVEL_ALSA_PCMS");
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
    QVERIFY(startRelayOnFirstChannels());
    QCOMPARE(form_->lblBufSize->text(), QStringLiteral("256"));
    recorder_->record();
    QVERIFY(recorder_->waitUntilFull());
    const long reported = long(BASS_ASIO_GetLatency(BASS_ASIO_TRUE) +
                               BASS_ASIO_GetLatency(BASS_ASIO_FALSE));
    for (int k = 0; k < 2; ++k) {
      const RelayResult relay =
          checkRelay(recorder_->samples(k), recorder_->samples(k + 2),
                     recorder_->samples(k).size() / 2);
      const long delay = relay.delay, mismatches = relay.mismatches;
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
    QVERIFY(startRelayOnFirstChannels());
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
  // The relay PCM, started on its first input and output as a user would.
  bool startRelayOnFirstChannels() {
    const int row =
        rowOf(form_->lstAsioDevices, QString::fromUtf8(kRelayDevice));
    if (row < 0) return false;
    gui_test::clickItem(form_->lstAsioDevices, row);
    return gui_test::startOnFirstChannels(*form_);
  }

  std::unique_ptr<AlsaRig> rig_;
  std::unique_ptr<SignalFeeder> feeder_;
  std::unique_ptr<Recorder> recorder_;
  std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(AlsaWindowTest)
#include "AlsaWindowTest.moc"
