// Refresh in the window over a real jackd: a server started after the
// window is listed once the user presses it, as the host lists anew.
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <memory>

#include "BASS.h"
#include "Colours.h"
#include "DriverRegistry.h"
#include "FormHarness.h"
#include "JackServerProcess.h"
#include "ListBox.h"
#include "fmMain.h"

using quorvel::testing::JackServerProcess;

class JackRefreshTest : public QObject {
  Q_OBJECT

 private slots:
  void refreshListsAServerStartedAfterTheWindow() {
    // The server's name is the test's own; it is down when the window
    // opens.
    JackServerProcess server;
    QVERIFY(server.ready());
    server.kill();
    QStandardPaths::setTestModeEnabled(true);
    quorvel::bassasio::setDriverDiscovery({});  // lists the devices afresh
    auto form = std::make_unique<TForm1>();
    form->show();
    const QString jack = QStringLiteral("JACK (") +
                         QString::fromStdString(server.name()) +
                         QLatin1Char(')');
    const auto listed = [&] {
      for (int row = 0; row < form->lstAsioDevices->count(); ++row)
        if (form->lstAsioDevices->item(row)->text() == jack) return true;
      return false;
    };
    QVERIFY(!listed());
    QVERIFY(server.restart(JackServerProcess::Probe::fromAnotherProcess));

    QTest::mouseClick(form->btnRefresh, Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(listed(), 10000);
    QVERIFY(gui_test::logHas(*form, QStringLiteral("Search ASIO devices..."),
                             clSilver));
    form.reset();  // its Stop sequence closes the device
    BASS_Free();
  }
};

QTEST_MAIN(JackRefreshTest)
#include "JackRefreshTest.moc"
