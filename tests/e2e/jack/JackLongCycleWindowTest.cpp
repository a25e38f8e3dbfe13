// The window over a jackd with long cycles (8 kHz, 8,192 frames: 1.024 s a
// cycle), where every client change of the server waits cycles: Start
// pressed while the device's earlier close is still under way waits for it
// and starts, with no error.
#include <QElapsedTimer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <memory>

#include "BASS.h"
#include "Colours.h"
#include "DriverRegistry.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "JackServerProcess.h"
#include "ListBox.h"
#include "fmMain.h"

using quorvel::testing::JackServerOptions;
using quorvel::testing::JackServerProcess;

class JackLongCycleWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The window reads and writes the user's settings: never the real ones.
    QStandardPaths::setTestModeEnabled(true);
  }

  void cleanup() {
    form_.reset();  // its Stop sequence closes the device
    BASS_Free();
    server_.reset();
  }

  void startTwoSecondsAfterTheWindowAppearsStarts() {
    JackServerOptions options;
    options.rate = 8000;
    options.period = 8192;
    server_ = std::make_unique<JackServerProcess>(options);
    QVERIFY(server_->ready());
    quorvel::bassasio::setDriverDiscovery({});  // lists the devices afresh
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    // As a user would: the device the window read its figures from is
    // still closing on the server when Start is pressed.
    QTest::qWait(2000);
    form_->lstAsioInputs->selectIndex(0);
    form_->lstAsioOutputs->selectIndex(0);
    QTest::mouseClick(form_->btnStart, Qt::LeftButton);
    // The device opens off the window's thread, a cycle or more a step.
    const auto ended = [&] {
      const auto lines = gui_test::shownLines(*form_->reLog);
      return std::any_of(lines.begin(), lines.end(), [](const auto &line) {
        return line.text == QStringLiteral(". BASS ASIO Started OK.") ||
               line.text.contains(QStringLiteral("Error")) ||
               line.text.contains(QStringLiteral("error"));
      });
    };
    QTRY_VERIFY_WITH_TIMEOUT(ended(), 20000);
    for (const auto &line : gui_test::shownLines(*form_->reLog))
      QVERIFY2(!line.text.contains(QStringLiteral("rror")),
               qPrintable(line.text));
    QVERIFY(gui_test::logHas(*form_, QStringLiteral(". BASS ASIO Started OK."),
                             clLime));
    QCOMPARE(gui_test::lampCode(*form_), QStringLiteral("lll"));
  }

 private:
  std::unique_ptr<JackServerProcess> server_;
  std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(JackLongCycleWindowTest)
#include "JackLongCycleWindowTest.moc"
