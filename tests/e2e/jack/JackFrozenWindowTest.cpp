// The window over a real jackd that stops answering (SIGSTOP): it tells the
// user within a second, keeps repainting and taking clicks, and comes up
// within a second when the server is stopped before it starts.
#include <QElapsedTimer>
#include <QEvent>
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

using quorvel::testing::JackServerProcess;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

int redLines(const TForm1 &form) {
  const auto lines = gui_test::shownLines(*form.reLog);
  return int(std::count_if(lines.begin(), lines.end(), [](const auto &line) {
    return line.colour == clRed;
  }));
}

}  // namespace

class JackFrozenWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The window reads and writes the user's settings: never the real ones.
    QStandardPaths::setTestModeEnabled(true);
  }

  void init() {
    server_ = std::make_unique<JackServerProcess>();
    QVERIFY(server_->ready());
    quorvel::bassasio::setDriverDiscovery({});  // lists the devices afresh
  }

  void cleanup() {
    server_->thaw();
    form_.reset();  // its Stop sequence closes the device
    BASS_Free();
    server_.reset();
  }

  void frozenMidRelayIsShownStoppedAndTheWindowAnswers() {
    showWindow();
    QCOMPARE(form_->lstAsioDevices->selectedIndex(), 0);
    QVERIFY(gui_test::startOnFirstChannels(*form_));
    QCOMPARE(gui_test::lampCode(*form_), QStringLiteral("lll"));

    QElapsedTimer sinceFreeze;
    server_->freeze();
    sinceFreeze.start();
    QTRY_COMPARE_WITH_TIMEOUT(gui_test::lampCode(*form_), QStringLiteral("llr"),
                              1000);
    QVERIFY(sinceFreeze.elapsed() < 1000);
    QVERIFY(gui_test::logHas(
        *form_, QStringLiteral(". ASIO device stopped : server not responding"),
        clRed));
    QTest::qWait(300);
    QCOMPARE(redLines(*form_), 1);

    // It repaints while the server stays stopped.
    PaintCounter paints(form_.get());
    form_->update();
    QTRY_VERIFY_WITH_TIMEOUT(paints.count > 0, 500);

    // Stop keeps its deadline, and the window goes on answering after it.
    QElapsedTimer stopping;
    stopping.start();
    QTest::mouseClick(form_->btnStop, Qt::LeftButton);
    QVERIFY(stopping.elapsed() < 3000);
    QVERIFY(gui_test::logHas(*form_, QStringLiteral(". BASS closed."), clLime));
    QCOMPARE(gui_test::lampCode(*form_), QStringLiteral("sss"));

    // A click on the virtual device opens it at once.
    const int last = form_->lstAsioDevices->count() - 1;
    QElapsedTimer clicking;
    clicking.start();
    gui_test::clickItem(form_->lstAsioDevices, last);
    QVERIFY(clicking.elapsed() < 1000);
    QCOMPARE(form_->lstAsioDevices->selectedIndex(), last);
    QVERIFY(form_->lstAsioInputs->isEnabled());
    QVERIFY(form_->lstAsioInputs->count() > 0);
    paints.count = 0;
    form_->update();
    QTRY_VERIFY_WITH_TIMEOUT(paints.count > 0, 500);
  }

  void launchedWhileFrozenAppearsWithinASecond() {
    server_->freeze();
    QElapsedTimer launch;
    launch.start();
    showWindow();
    QVERIFY2(launch.elapsed() < 1000,
             qPrintable(QStringLiteral("%1 ms").arg(launch.elapsed())));
    // The server is listed, and opening it says it did not.
    QCOMPARE(form_->lstAsioDevices->item(0)->text(),
             QStringLiteral("JACK (") +
                 QString::fromStdString(server_->name()) + QStringLiteral(")"));
    QCOMPARE(form_->lstAsioInputs->item(0)->text(),
             QStringLiteral("ASIO not active. Error code = ") +
                 QString::number(BASS_ASIO_ERROR_DRIVER));
    QVERIFY(!form_->lstAsioInputs->isEnabled());
  }

 private:
  void showWindow() {
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  std::unique_ptr<JackServerProcess> server_;
  std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(JackFrozenWindowTest)
#include "JackFrozenWindowTest.moc"
