// The whole program on an ALSA PCM: the window relays what a feeder plays
// into the PCM's capture to its playback, which a recorder takes, sample
// for sample after the latency the driver reports, and a server killed
// mid-relay shows as a lost device (the suite every backend runs); the
// device is listed after JACK and before the virtual device. Run with
// QUORVEL_SCREENSHOT=<file.png> it saves the window while relaying.
#include <QLabel>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "AlsaRig.h"
#include "BassASIO.h"
#include "FormHarness.h"
#include "ListBox.h"
#include "ProcessEnvironment.h"
#include "RelayCheck.h"
#include "WindowRelaySuite.h"
#include "fmMain.h"

using namespace quorvel::testing;

namespace {

constexpr const char *kRelayDevice = "ALSA: Quorvel rig: relay";

int rowOf(ListBox *list, const QString &text) {
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->text() == text) return row;
  return -1;
}

// The rig's jackd and its relay PCM, named for the window to list. The PCM
// connects to the feeder and the recorder when it starts: they come first.
class AlsaWindowRig final : public WindowRelayRig {
 public:
  AlsaWindowRig() {
    if (!rig_.ready()) return;
    feeder_ = std::make_unique<SignalFeeder>(2, countingSignal);
    recorder_ = std::make_unique<Recorder>(4, 48000);  // relayed, reference
    clientsReady_ = feeder_->activate() && recorder_->activate();
    for (int k = 0; k < 2 && clientsReady_; ++k)
      clientsReady_ =
          feeder_->connect(feeder_->output(k), recorder_->input(k + 2));
    setEnvironment("QUORVEL_ALSA_PCMS", "rig_relay");
  }
  ~AlsaWindowRig() override { clearEnvironment("QUORVEL_ALSA_PCMS"); }

  QString failure() const override {
    if (!rig_.ready()) return QStringLiteral("the ALSA rig did not come up");
    return clientsReady_ ? QString()
                         : QStringLiteral("the test's clients did not connect");
  }

  // The relay PCM, started on its first input and output as a user would.
  void startRelay(TForm1 &form) override {
    const int row = rowOf(form.lstAsioDevices, QString::fromUtf8(kRelayDevice));
    QVERIFY(row >= 0);
    gui_test::clickItem(form.lstAsioDevices, row);
    QVERIFY(gui_test::startOnFirstChannels(form));
  }

  void checkRelaysSampleForSample(TForm1 &form) override {
    QCOMPARE(form.lblBufSize->text(), QStringLiteral("256"));
    recorder_->record();
    QVERIFY(recorder_->waitUntilFull());
    const long reported = long(BASS_ASIO_GetLatency(BASS_ASIO_TRUE) +
                               BASS_ASIO_GetLatency(BASS_ASIO_FALSE));
    for (int k = 0; k < 2; ++k) {
      const RelayResult relay =
          checkRelay(recorder_->samples(k), recorder_->samples(k + 2),
                     recorder_->samples(k).size() / 2);
      QVERIFY2(relay.delay >= 0, "the relay stayed silent");
      // Capture and playback are one device: the relay adds exactly what
      // the driver reports, and no frame is lost or doubled.
      if (recorder_->xruns() == 0) {
        QCOMPARE(relay.delay, reported);
        QCOMPARE(relay.mismatches, 0L);
      }
    }
    if (const char *path = std::getenv("QUORVEL_SCREENSHOT")) {
      QTest::qWait(500);  // levels settle
      QVERIFY(form.grab().save(QString::fromLocal8Bit(path)));
    }
  }

  void waitUntilRelaying(TForm1 &) override {}

  // The PCM's server gone, the driver sees a device that stopped
  // delivering: its watchdog's limit, then the notification.
  Death death() const override {
    return {QStringLiteral(". ASIO device stopped : device stopped delivering"),
            5000};
  }
  // The test's own clients of the server go first, leaving Quorvel's alone
  // as in real use.
  void killServer() override {
    dropClients();
    rig_.dropLoop();
    rig_.server().kill();
  }
  void dropClients() override {
    recorder_.reset();
    feeder_.reset();
  }

 private:
  AlsaRig rig_;
  std::unique_ptr<SignalFeeder> feeder_;
  std::unique_ptr<Recorder> recorder_;
  bool clientsReady_ = false;
};

}  // namespace

class AlsaWindowTest : public WindowRelaySuite {
  Q_OBJECT

 public:
  AlsaWindowTest()
      : WindowRelaySuite([] { return std::make_unique<AlsaWindowRig>(); }) {}

 private slots:
  void listsTheAlsaDeviceAfterJackAndBeforeTheVirtualOne() {
    QStringList names;
    for (int row = 0; row < form().lstAsioDevices->count(); ++row)
      names << form().lstAsioDevices->item(row)->text();
    const int alsa = names.indexOf(QString::fromUtf8(kRelayDevice));
    QVERIFY2(alsa > 0, qPrintable(names.join(", ")));
    QVERIFY(names.first().startsWith(QStringLiteral("JACK")));
    QVERIFY(names.last().contains(QStringLiteral("Virtual")) ||
            alsa == names.size() - 2);
  }
};

QTEST_MAIN(AlsaWindowTest)
#include "AlsaWindowTest.moc"
