// The settings panel over a real jackd: the "ASIO panel control" button
// shows the server's settings, and a buffer size chosen there reaches the
// server and is kept for the next run.
#include <jack/jack.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>
#include <memory>

#include "BASS.h"
#include "BassASIO.h"
#include "DriverDefaults.h"
#include "DriverRegistry.h"
#include "FormHarness.h"
#include "JackServerProcess.h"
#include "JackTestClients.h"
#include "ListBox.h"
#include "PanelHarness.h"
#include "fmMain.h"

using quorvel::testing::JackServerProcess;

namespace {

// The row of the first device the JACK driver serves, or -1.
int firstJackDevice() {
  BASS_ASIO_DEVICEINFO info;
  for (DWORD device = 0; BASS_ASIO_GetDeviceInfo(device, &info); ++device)
    if (info.driver && QByteArray(info.driver) == "jack") return int(device);
  return -1;
}

template <typename Widget>
Widget *editor(const QDialog &dialog, const char *id) {
  return dialog.findChild<Widget *>(QStringLiteral("setting-") +
                                    QString::fromLatin1(id));
}

}  // namespace

class JackPanelTest : public QObject {
  Q_OBJECT

 private slots:
  // The window reads the user's settings at start: never the real ones.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void init() {
    asio::driverDefaults().clear();
    server_ = std::make_unique<JackServerProcess>();
    QVERIFY(server_->ready());
    asio::setDriverDiscovery({});  // lists the devices afresh
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  void cleanup() {
    form_.reset();  // its Stop sequence closes the device
    BASS_Free();
    server_.reset();
    asio::driverDefaults().clear();
  }

  void bufferSizeChosenInThePanelReachesTheServer() {
    gui_test::IsolatedSettings config;
    const int row = firstJackDevice();
    QVERIFY(row >= 0);
    gui_test::clickItem(form_->lstAsioDevices, row);
    const QString deviceName = form_->lstAsioDevices->item(row)->text();
    const quorvel::testing::TestClient probe("panel-probe");

    QString title, rate, sizeBefore;
    const bool opened = gui_test::whileModal(
        [&] { QTest::mouseClick(form_->btnAsioPanel, Qt::LeftButton); },
        [&](QDialog &dialog) {
          title = dialog.windowHandle()->title();
          if (auto *label = editor<QLabel>(dialog, "rate"))
            rate = label->text();
          auto *size = editor<QComboBox>(dialog, "buffer-size");
          QVERIFY(size);
          sizeBefore = size->currentText();
          // 256 -> 512, as the down arrow picks the next choice.
          QTest::keyClick(size, Qt::Key_Down);
          QTRY_COMPARE(jack_get_buffer_size(probe.handle()), 512u);
        });

    QVERIFY(opened);
    QCOMPARE(title, deviceName);
    QCOMPARE(rate, QStringLiteral("48000"));
    QCOMPARE(sizeBefore, QStringLiteral("256"));
    QCOMPARE(jack_get_buffer_size(probe.handle()), 512u);
    QCOMPARE(config.stored(QStringLiteral("jack/buffer-size")).toString(),
             QStringLiteral("512"));
  }

 private:
  std::unique_ptr<JackServerProcess> server_;
  std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(JackPanelTest)
#include "JackPanelTest.moc"
