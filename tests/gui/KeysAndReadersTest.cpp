// The window for those who work it by keyboard or listen to it: Return and
// Enter press the focused button, the focused list shows a frame, and a
// screen reader finds every list, bar, figure and lamp by name and state.
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "AppFonts.h"
#include "Colours.h"
#include "FormHarness.h"
#include "Lamp.h"
#include "LevelBar.h"
#include "ListBox.h"

using namespace gui_test;

namespace {

QString readerName(QObject *object) {
  QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
  return face ? face->text(QAccessible::Name) : QStringLiteral("<none>");
}

QString readerNameOf(TForm1 &form, const QString &objectName) {
  QWidget *widget = form.findChild<QWidget *>(objectName);
  return widget ? readerName(widget) : QStringLiteral("<missing>");
}

// The caption's label, as a reader follows the relation.
QString labelledBy(QWidget *widget) {
  QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
  if (!face) return {};
  for (const auto &[other, relation] : face->relations(QAccessible::Label))
    return other->text(QAccessible::Name);
  return {};
}

// Whether every pixel of the list's outer edge is `colour`.
bool edgeIs(const QImage &image, const QColor &colour) {
  for (int x = 0; x < image.width(); ++x)
    if (image.pixelColor(x, 0) != colour ||
        image.pixelColor(x, image.height() - 1) != colour)
      return false;
  for (int y = 0; y < image.height(); ++y)
    if (image.pixelColor(0, y) != colour ||
        image.pixelColor(image.width() - 1, y) != colour)
      return false;
  return true;
}

}  // namespace

class KeysAndReadersTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { registerDesignFonts(); }

  void returnAndEnterPressTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("presses");
    for (const char *name : {"btnStart", "btnStop", "btnMeasure"}) {
      const QByteArray tag(name);
      QTest::newRow(tag + " Return")
          << QString::fromLatin1(name) << int(Qt::Key_Return) << 0 << 1;
      QTest::newRow(tag + " Enter")
          << QString::fromLatin1(name) << int(Qt::Key_Enter)
          << int(Qt::KeypadModifier) << 1;
    }
    QTest::newRow("Ctrl+Return is no press")
        << QStringLiteral("btnStart") << int(Qt::Key_Return)
        << int(Qt::ControlModifier) << 0;
    QTest::newRow("Space still presses")
        << QStringLiteral("btnStart") << int(Qt::Key_Space) << 0 << 1;
  }
  void returnAndEnterPressTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, presses);
    FormUnderTest ui({device()});
    auto *target = ui->findChild<QPushButton *>(button);
    QVERIFY(target);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    QSignalSpy clicked(target, &QPushButton::clicked);

    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(clicked.size(), presses);
    if (presses && button == QStringLiteral("btnStart"))
      QVERIFY(
          logHas(ui.form(), QStringLiteral(". BASS ASIO Started OK."), clLime));
  }

  void disabledButtonIgnoresReturn() {
    FormUnderTest ui({device()});
    ui->btnSweep->setFocus();
    ui->btnSweep->setEnabled(false);
    QSignalSpy clicked(ui->btnSweep, &QPushButton::clicked);
    QTest::keyClick(ui->btnSweep, Qt::Key_Return);
    QCOMPARE(clicked.size(), 0);
  }

  // Only the list with the focus has the frame, whichever list it is.
  void focusedListShowsAFrame() {
    FormUnderTest ui({device()});
    ListBox *lists[] = {ui->lstAsioDevices, ui->lstAsioInputs,
                        ui->lstAsioOutputs};
    const QColor highlight =
        ui->palette().color(QPalette::Active, QPalette::Highlight);
    for (ListBox *focused : lists) {
      focused->setFocus(Qt::TabFocusReason);
      QTRY_VERIFY(focused->hasFocus());
      for (ListBox *list : lists)
        QVERIFY2(
            edgeIs(list->grab().toImage(), highlight) == (list == focused),
            qPrintable(list->objectName() + QStringLiteral(" with ") +
                       focused->objectName() + QStringLiteral(" focused")));
    }
  }

  void readerNamesFollowTheCaptions_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");  // the caption it is labelled by
    const struct {
      const char *control, *name, *label;
    } rows[] = {
        // Qt's item views report no label relation: named only.
        {"lstAsioDevices", "ASIO devices", ""},
        {"lstAsioInputs", "Inputs", ""},
        {"lstAsioOutputs", "Outputs", ""},
        {"pbLevelLeft", "Level L", "L"},
        {"pbLevelRight", "Level R", "R"},
        {"lblLatencyInput", "Input latency: 0 ms", "Input latency : "},
        {"lblLatencyOutput", "Output latency: 0 ms", "Output latency : "},
        {"lblLatencyTotal", "Total latency: 0 ms", "Total latency : "},
        {"lblBufSize", "Buffer size: 0 ms", "Buffer size :"},
        {"lblMeasured", "Measured: 0 ms", "Measured :"},
        {"shBass", "Bass: off", ""},
        {"shBassAsio", "Bass ASIO: off", ""},
        {"shBassAsioStarted", "Bass ASIO Started: off", ""},
    };
    for (const auto &row : rows)
      QTest::newRow(row.control)
          << QString::fromLatin1(row.control) << QString::fromLatin1(row.name)
          << QString::fromLatin1(row.label);
  }
  void readerNamesFollowTheCaptions() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, label);
    FormUnderTest ui({device()});
    // The level labels show their design caption until the first tick.
    ui->Timer1->stop();
    ui->lblLevelLeft->setText(QStringLiteral("0"));
    QCOMPARE(readerNameOf(ui.form(), control), name);
    if (!label.isEmpty())
      QCOMPARE(labelledBy(ui->findChild<QWidget *>(control)), label);
  }

  // A figure is read with its caption as it changes, and a change is
  // announced.
  void figuresAreReadAsTheyChange() {
    FormUnderTest ui({device()});
    ui->Timer1->stop();
    QVERIFY(startOnFirstChannels(ui.form()));
    QVERIFY(ui->lblLatencyTotal->text() != QStringLiteral("0 ms"));
    QCOMPARE(readerName(ui->lblLatencyTotal),
             QStringLiteral("Total latency: ") + ui->lblLatencyTotal->text());
    ui->Timer1Timer();
    QCOMPARE(readerName(ui->lblLevelLeft),
             QStringLiteral("Level L: ") + ui->lblLevelLeft->text());
    QVERIFY(ui->lblLevelLeft->text().endsWith(QStringLiteral(" dB")));
  }

  // Each lamp is read as its caption and its colour in words, at each
  // change, down to a red that Start's own Stop turns silver at once.
  void lampsAreReadWithTheirState_data() {
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QStringList>("heard");  // the Started lamp's names
    QTest::newRow("started")
        << true
        << QStringList{"Bass ASIO Started: started", "Bass ASIO Started: off"};
    QTest::newRow("failed to start")
        << false
        << QStringList{"Bass ASIO Started: failed", "Bass ASIO Started: off"};
  }
  void lampsAreReadWithTheirState() {
    QFETCH(bool, starts);
    QFETCH(QStringList, heard);
    auto script = device();
    script->starts = starts;
    FormUnderTest ui({script});
    QStringList names;
    const QObject listening;  // goes before `names` does
    connect(ui->shBassAsioStarted, &Lamp::colourChanged, &listening,
            [&] { names.append(readerName(ui->shBassAsioStarted)); });

    QCOMPARE(startOnFirstChannels(ui.form()), starts);
    if (starts) {
      QCOMPARE(readerName(ui->shBass), QStringLiteral("Bass: started"));
      QCOMPARE(readerName(ui->shBassAsio),
               QStringLiteral("Bass ASIO: started"));
    }
    ui->btnStopClick();
    QCOMPARE(names, heard);
    QCOMPARE(readerName(ui->shBass), QStringLiteral("Bass: off"));
  }
};

QTEST_MAIN(KeysAndReadersTest)
#include "KeysAndReadersTest.moc"
