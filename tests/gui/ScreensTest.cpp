// The window and its dialogs on the screen they open on: registered once per
// screen (size and scale set through the offscreen platform's configuration
// and QT_SCALE_FACTOR), with what that screen must show in
// QUORVEL_EXPECTED_FIT: "design" (the design size), "shrunk" (the log gave
// way), "scrolls" (the window takes the screen and scrolls).
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "AppFonts.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "ListBox.h"
#include "MainWindowOnScreen.h"
#include "PanelHarness.h"
#include "SettingsDialog.h"
#include "SweepDialog.h"

using namespace gui_test;

namespace {

// The result is in logical pixels and leaves out taskbars and docks. It uses the same unit as
// widget geometry, so a higher scale factor leaves less room here and the rectangles still compare
// directly.
QRect available() {
  return QGuiApplication::primaryScreen()->availableGeometry();
}

// The widget's own area in global coordinates, without any title bar, so it can be held against
// available() however deeply the widget is nested.
QRect onScreen(const QWidget &widget) {
  return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// Every button of `window` lies inside the available area.
QStringList buttonsOffScreen(const QWidget &window) {
  // isVisibleTo leaves out a button hidden within the window, yet does not need the window itself
  // to be shown. An empty list is the pass, which a window without buttons would also give.
  QStringList off;
  for (const QPushButton *button : window.findChildren<QPushButton *>())
    if (button->isVisibleTo(&window) &&
        !available().contains(onScreen(*button)))
      off.append(button->objectName() + QStringLiteral(" at ") +
                 QString::number(onScreen(*button).x()) + QLatin1Char(',') +
                 QString::number(onScreen(*button).y()));
  return off;
}

// An unset variable reads as empty, which initTestCase refuses.
QString expectedFit() {
  return QString::fromLocal8Bit(qgetenv("QUORVEL_EXPECTED_FIT"));
}

}  // namespace

// One run sees one screen, so the cases do not loop over sizes: they read expectedFit() and hold
// the same window to different rules.
class ScreensTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    registerDesignFonts();
    // A failure here keeps the other cases from running, so a forgotten variable cannot slip past
    // the branches on the fit.
    QVERIFY2(!expectedFit().isEmpty(), "QUORVEL_EXPECTED_FIT is not set");
    qInfo("screen %dx%d at scale %g", available().width(), available().height(),
          QGuiApplication::primaryScreen()->devicePixelRatio());
  }

  void mainWindowOpensWithinTheScreen() {
    FormUnderTest ui({device()});
    MainWindowOnScreen placed(ui.form());
    placed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&placed.window()));
    const QString fit = expectedFit();

    // The outline includes the window manager's frame, which is why the window has to be exposed
    // before it is measured.
    const QRect outline = placed.window().frameGeometry();
    QVERIFY2(
        available().contains(outline),
        qPrintable(QStringLiteral(
                       "the window is larger than the screen: %1x%2 at %3,%4")
                       .arg(outline.width())
                       .arg(outline.height())
                       .arg(outline.x())
                       .arg(outline.y())));
    // Checked in both directions: scrolling where the form should fit fails just as a missing
    // scroll area does.
    QCOMPARE(placed.scrolls(), fit == QStringLiteral("scrolls"));
    // Whatever the screen, every control of the form is whole.
    QVERIFY(ui->width() >= ui->minimumWidth());
    QVERIFY(ui->height() >= ui->minimumHeight());
    // Positions are relative to the form, so they hold in each fit. The list ends at 120 + 241 =
    // 361, just above the log's top at 367.
    QCOMPARE(ui->btnStart->geometry(), QRect(16, 16, 75, 25));
    QCOMPARE(ui->lstAsioOutputs->geometry(), QRect(510, 120, 243, 241));
    if (fit == QStringLiteral("design")) {
      QCOMPARE(ui->size(), QSize(770, 572));
      QCOMPARE(ui->reLog->geometry(), QRect(16, 367, 740, 186));
    } else if (fit == QStringLiteral("shrunk")) {
      // The log gave way, and only the log.
      QVERIFY(ui->height() < 572);
      // The log keeps its top at 367 and a margin of 19 below it. The design height gives 572 -
      // 367 - 19 = 186; a form 500 high would leave 114.
      QCOMPARE(ui->reLog->height(), ui->height() - 367 - 19);
    }

    if (!placed.scrolls()) {
      QCOMPARE(buttonsOffScreen(ui.form()), QStringList());
      return;
    }
    // Scrolled to, each button comes into sight.
    auto &frame = static_cast<QScrollArea &>(placed.window());
    // The cast above is made only after scrolls() has answered true. Both ranges must be open, as
    // this fit means a screen too small in width and height.
    QVERIFY(frame.horizontalScrollBar()->maximum() > 0);
    QVERIFY(frame.verticalScrollBar()->maximum() > 0);
    for (QPushButton *button : ui->findChildren<QPushButton *>()) {
      // Zero margins ask for the button alone, where the default margins would scroll further.
      frame.ensureWidgetVisible(button, 0, 0);
      QCoreApplication::processEvents();
      // The viewport is measured, not the whole frame, because the scroll bars cover part of the
      // frame.
      const QRect shown(frame.viewport()->mapToGlobal(QPoint(0, 0)),
                        frame.viewport()->size());
      QVERIFY2(shown.contains(onScreen(*button)),
               qPrintable(button->objectName()));
    }
  }

  void sweepDialogOpensWithinTheScreen() {
    if (expectedFit() == QStringLiteral("scrolls"))
      QSKIP("dialogs are held to screens the window fits");
    FormUnderTest ui({device()});
    SweepDialog dialog(&ui.form());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect frame = dialog.frameGeometry();
    QVERIFY2(
        available().contains(frame),
        qPrintable(QStringLiteral(
                       "the dialog is larger than the screen: %1x%2 at %3,%4")
                       .arg(frame.width())
                       .arg(frame.height())
                       .arg(frame.x())
                       .arg(frame.y())));
    QCOMPARE(buttonsOffScreen(dialog), QStringList());
    // buttonsOffScreen() also passes when it finds no buttons, so the count proves there was
    // something to check.
    QCOMPARE(dialog.findChildren<QPushButton *>().size(), 3);
  }

  void settingsPanelOpensWithinTheScreen() {
    if (expectedFit() == QStringLiteral("scrolls"))
      QSKIP("dialogs are held to screens the window fits");
    // Declared before the form and the dialog so that it outlives both, keeping what they read or
    // write in the temporary folder.
    const IsolatedSettings config;
    auto script = device();
    script->settings = oneSettingOfEachKind();
    FormUnderTest ui({script});
    SettingsDialog dialog("Scripted", "scripted", &ui.form());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect frame = dialog.frameGeometry();
    QVERIFY2(
        available().contains(frame),
        qPrintable(QStringLiteral(
                       "the dialog is larger than the screen: %1x%2 at %3,%4")
                       .arg(frame.width())
                       .arg(frame.height())
                       .arg(frame.x())
                       .arg(frame.y())));
    QCOMPARE(buttonsOffScreen(dialog), QStringList());
    QVERIFY(!dialog.findChildren<QPushButton *>().isEmpty());
  }
};

QTEST_MAIN(ScreensTest)
#include "ScreensTest.moc"
