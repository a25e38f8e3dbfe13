// The window when the first device's PCM never finishes opening (a file PCM
// recording from a FIFO nobody writes): it comes up within a second, says
// the device did not open, and takes the user's clicks.
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTest>
#include <memory>

#include "AlsaRig.h"
#include "BASS.h"
#include "BassASIO.h"
#include "DriverRegistry.h"
#include "FormHarness.h"
#include "ListBox.h"
#include "ProcessEnvironment.h"
#include "fmMain.h"

class AlsaBlockingWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The window reads and writes the user's settings: never the real ones.
    QStandardPaths::setTestModeEnabled(true);
    quorvel::testing::installRigConfiguration();
    // No JACK server: the blocking PCM is the first device.
    quorvel::testing::setEnvironment("JACK_DEFAULT_SERVER",
                                     "quorvel-test-none");
    quorvel::testing::setEnvironment("QUORVEL_ALSA_PCMS", "rig_blocking");
    quorvel::bassasio::setDriverDiscovery({});
  }

  void cleanupTestCase() {
    form_.reset();
    BASS_Free();
    quorvel::testing::unblockBlockingPcm();
    quorvel::testing::clearEnvironment("QUORVEL_ALSA_PCMS");
    quorvel::testing::clearEnvironment("JACK_DEFAULT_SERVER");
  }

  void appearsWithinASecondAndTakesClicks() {
    QElapsedTimer launch;
    launch.start();
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QVERIFY2(launch.elapsed() < 1000,
             qPrintable(QStringLiteral("%1 ms").arg(launch.elapsed())));
    QCOMPARE(form_->lstAsioDevices->item(0)->text(),
             QStringLiteral("ALSA: Quorvel rig: blocking"));
    QCOMPARE(form_->lstAsioInputs->item(0)->text(),
             QStringLiteral("ASIO not active. Error code = ") +
                 QString::number(BASS_ASIO_ERROR_DRIVER));

    // The virtual device opens at once; clicking the blocked one again is
    // refused at once, as its open still waits.
    const int last = form_->lstAsioDevices->count() - 1;
    gui_test::clickItem(form_->lstAsioDevices, last);
    QVERIFY(form_->lstAsioInputs->isEnabled());
    QElapsedTimer clicking;
    clicking.start();
    gui_test::clickItem(form_->lstAsioDevices, 0);
    QVERIFY(clicking.elapsed() < 1000);
    QVERIFY(!form_->lstAsioInputs->isEnabled());
  }

 private:
  std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(AlsaBlockingWindowTest)
#include "AlsaBlockingWindowTest.moc"
