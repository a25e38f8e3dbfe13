// Start-up and device discovery: what the log and the three lists show for
// the devices the host finds.
#include <QPushButton>
#include <QTest>
#include <memory>

#include "AppFonts.h"
#include "BassASIO.h"
#include "Colours.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "ListBox.h"
#include "ScriptedDriver.h"

using namespace gui_test;

namespace {

// Gives the rows from top to bottom, so one comparison with a QStringList checks their count,
// order and wording together; a list with no rows gives an empty QStringList.
QStringList itemTexts(const ListBox *list) {
  QStringList texts;
  for (int row = 0; row < list->count(); ++row)
    texts.append(list->item(row)->text());
  return texts;
}

const QString kAppStarting = QStringLiteral("App starting...");
// Compared at start-up and again after Refresh, which must announce its search with the same
// words.
const QString kSearching = QStringLiteral("Search ASIO devices...");

}  // namespace

// Qt Test runs each private slot as a test, and each builds its own scripts and window. The tests
// keep their shared_ptr to a script, so they can read its opened and closed counters while the
// window is using the device.
class DiscoveryTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the first test, so the fonts are registered before any window is built.
  void initTestCase() { registerDesignFonts(); }

  void twoDevicesListFirstDevicesChannels() {
    auto first = device("Card A");
    // Two inputs against three outputs, all named differently, so that swapped or mixed-up lists
    // would show.
    first->inputs = {"Mic", "Line"};
    first->outputs = {"Main L", "Main R", "Phones"};
    // The window has been shown and its search has run by the time the constructor returns, so the
    // log and lists are read without waiting.
    FormUnderTest ui({first, device("Card B")});

    const QList<LogLine> lines = shownLines(*ui->reLog);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].text, kAppStarting);
    QCOMPARE(lines[0].colour, clSilver);
    QCOMPARE(lines[1].text, kSearching);
    QCOMPARE(lines[1].colour, clSilver);
    QCOMPARE(lines[2].text, QStringLiteral(". 2 ASIO device(s) found."));
    QCOMPARE(lines[2].colour, clLime);
    // All three lamps stay silver although the first device has been opened: opening it to list
    // its channels lights none of them.
    QCOMPARE(lampCode(ui.form()), QStringLiteral("sss"));

    QCOMPARE(itemTexts(ui->lstAsioDevices),
             QStringList({QStringLiteral("Card A"), QStringLiteral("Card B")}));
    QCOMPARE(ui->lstAsioDevices->selectedIndex(), 0);
    QCOMPARE(
        itemTexts(ui->lstAsioInputs),
        QStringList({QStringLiteral("0 : Mic"), QStringLiteral("1 : Line")}));
    QCOMPARE(
        itemTexts(ui->lstAsioOutputs),
        QStringList({QStringLiteral("0 : Main L"), QStringLiteral("1 : Main R"),
                     QStringLiteral("2 : Phones")}));
    QCOMPARE(ui->lstAsioInputs->selectedIndex(), 0);
    QCOMPARE(ui->lstAsioOutputs->selectedIndex(), 0);
    QVERIFY(ui->lstAsioInputs->isEnabled());
    QVERIFY(ui->lstAsioOutputs->isEnabled());
    // The first device is left initialised; the second is not touched.
    QCOMPARE(first->opened.load(), 1);
    QCOMPARE(first->closed.load(), 0);
  }

  void noDeviceShowsNotice() {
    FormUnderTest ui({});

    const QList<LogLine> lines = shownLines(*ui->reLog);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[1].text, kSearching);
    QCOMPARE(lines[2].text, QStringLiteral(". No ASIO device found."));
    QCOMPARE(lines[2].colour, clRed);
    QCOMPARE(itemTexts(ui->lstAsioDevices),
             QStringList({QStringLiteral(
                 "Aucun pilote ASIO détecté sur ce système.")}));
    // The notice itself fills row 0, so the list is disabled and has no selection; otherwise that
    // row could be taken for device 0.
    QVERIFY(!ui->lstAsioDevices->isEnabled());
    QCOMPARE(ui->lstAsioDevices->selectedIndex(), -1);
    QCOMPARE(ui->lstAsioInputs->count(), 0);
    QCOMPARE(ui->lstAsioOutputs->count(), 0);
    // Without any device the channel lists are empty but enabled, unlike after a failed open,
    // where they are disabled.
    QVERIFY(ui->lstAsioInputs->isEnabled());
    QVERIFY(ui->lstAsioOutputs->isEnabled());
  }

  void deviceThatFailsToOpenShowsErrorInBothLists() {
    auto broken = device();
    // The device is still listed and can be selected; it is opening it that fails.
    broken->opens = false;
    FormUnderTest ui({broken});

    const QString notice = QStringLiteral("ASIO not active. Error code = ") +
                           QString::number(BASS_ASIO_ERROR_DRIVER);
    QCOMPARE(itemTexts(ui->lstAsioInputs), QStringList({notice}));
    QCOMPARE(itemTexts(ui->lstAsioOutputs), QStringList({notice}));
    QVERIFY(!ui->lstAsioInputs->isEnabled());
    QVERIFY(!ui->lstAsioOutputs->isEnabled());
    // Only start-up and the search write to the log.
    const QList<LogLine> lines = shownLines(*ui->reLog);
    QCOMPARE(lines.size(), 3);
    // The search counts the devices listed, not those that open, so the broken one still makes 1.
    QCOMPARE(lines[2].text, QStringLiteral(". 1 ASIO device(s) found."));
    QCOMPARE(lampCode(ui.form()), QStringLiteral("sss"));
  }

  void deviceWithoutOutputsLeavesOutputListEmpty() {
    auto inputsOnly = device();
    // Clears only the outputs; the script's two default inputs remain, hence the count of 2 below.
    inputsOnly->outputs = {};
    FormUnderTest ui({inputsOnly});

    QCOMPARE(ui->lstAsioInputs->count(), 2);
    QCOMPARE(ui->lstAsioInputs->selectedIndex(), 0);
    QCOMPARE(ui->lstAsioOutputs->count(), 0);
    // An index of -1 means no selection. Having no outputs is a valid answer from a device that
    // opened, so the list stays enabled and shows no error.
    QCOMPARE(ui->lstAsioOutputs->selectedIndex(), -1);
    QVERIFY(ui->lstAsioInputs->isEnabled());
    QVERIFY(ui->lstAsioOutputs->isEnabled());
  }

  void channelNamesShownWhole_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    // 26 letters and 6 digits fill 32 bytes exactly, which leaves no room for a terminating zero
    // in a field of that size; the final 5 must still be shown and nothing after it.
    QTest::newRow("32 bytes, no terminator")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345")
        << QStringLiteral("0 : ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    // Each of the three accented letters takes two bytes in UTF-8, so 15 characters arrive as 18
    // bytes; decoding byte by byte would show 18 characters.
    QTest::newRow("8-bit text") << QStringLiteral("Entrée générale").toUtf8()
                                << QStringLiteral("0 : Entrée générale");
    // A nameless channel keeps its row, with the number and the trailing space of the prefix.
    QTest::newRow("empty") << QByteArray() << QStringLiteral("0 : ");
  }
  void channelNamesShownWhole() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    auto script = device();
    script->inputs = {name.toStdString()};
    script->outputs = {name.toStdString()};
    FormUnderTest ui({script});

    QCOMPARE(itemTexts(ui->lstAsioInputs), QStringList({shown}));
    QCOMPARE(itemTexts(ui->lstAsioOutputs), QStringList({shown}));
  }

  void selectingAnotherDeviceListsItsChannels() {
    auto first = device("Card A");
    auto second = device("Card B");
    second->inputs = {"X", "Y", "Z"};
    second->outputs = {"Q"};
    FormUnderTest ui({first, second});
    // Moves the input selection off row 0, so that finding it at 0 later shows that the change of
    // device reset it.
    ui->lstAsioInputs->selectIndex(1);
    const int linesBefore = shownLines(*ui->reLog).size();

    clickItem(ui->lstAsioDevices, 1);

    QCOMPARE(ui->lstAsioDevices->selectedIndex(), 1);
    // The device opened at start-up is closed exactly once when the other one takes its place.
    QCOMPARE(first->closed.load(), 1);
    QCOMPARE(second->opened.load(), 1);
    QCOMPARE(itemTexts(ui->lstAsioInputs),
             QStringList({QStringLiteral("0 : X"), QStringLiteral("1 : Y"),
                          QStringLiteral("2 : Z")}));
    QCOMPARE(itemTexts(ui->lstAsioOutputs),
             QStringList({QStringLiteral("0 : Q")}));
    QCOMPARE(ui->lstAsioInputs->selectedIndex(), 0);
    QCOMPARE(ui->lstAsioOutputs->selectedIndex(), 0);
    // Changing the device by hand writes nothing to the log.
    QCOMPARE(shownLines(*ui->reLog).size(), linesBefore);
  }

  void selectingFailingDeviceThenWorkingOneEnablesLists() {
    auto broken = device("Broken");
    broken->opens = false;
    FormUnderTest ui({broken, device("Working")});
    // Checks the starting point: had the lists never been disabled, the checks after the click
    // would prove nothing.
    QVERIFY(!ui->lstAsioInputs->isEnabled());

    clickItem(ui->lstAsioDevices, 1);

    QVERIFY(ui->lstAsioInputs->isEnabled());
    QVERIFY(ui->lstAsioOutputs->isEnabled());
    // The script's default channels replace the error notice; it must not remain as a row above
    // them.
    QCOMPARE(
        itemTexts(ui->lstAsioInputs),
        QStringList({QStringLiteral("0 : In 1"), QStringLiteral("1 : In 2")}));
  }

  // Refresh lists the devices there now (a server started since), with the
  // search's own lines; a relay running is stopped first, as Stop does.
  void refreshListsTheDevicesThereNow_data() {
    QTest::addColumn<bool>("running");
    QTest::newRow("idle") << false;
    QTest::newRow("relay running") << true;
  }
  void refreshListsTheDevicesThereNow() {
    QFETCH(bool, running);
    auto first = device("Card A");
    auto later = device("Started later");
    // Counts the calls of the discovery. It is shared so that copies of the lambda and the test
    // body all use one count.
    auto listings = std::make_shared<int>(0);
    FormUnderTest ui(FormUnderTest::DevicesFrom([first, later, listings] {
      quorvel::bassasio::DriverList drivers;
      // The returned list owns its drivers, so each call makes new ones. They wrap the same
      // scripts, so the counters in `first` run on from one listing to the next.
      drivers.push_back(
          std::make_unique<quorvel::bassasio::testing::ScriptedDriver>(first));
      // The first call returns Card A alone; from the second call on, the later device is listed
      // too.
      if (++*listings > 1)
        drivers.push_back(
            std::make_unique<quorvel::bassasio::testing::ScriptedDriver>(
                later));
      return drivers;
    }));
    QCOMPARE(itemTexts(ui->lstAsioDevices), QStringList{"Card A"});
    // A failed start ends the test here, before the lines of a stop that never happened are
    // expected.
    if (running) QVERIFY(startOnFirstChannels(ui.form()));
    // Taken after the start, so that mid(before) below leaves only the lines Refresh caused.
    const int before = shownLines(*ui->reLog).size();

    QTest::mouseClick(ui->btnRefresh, Qt::LeftButton);

    QCOMPARE(itemTexts(ui->lstAsioDevices),
             QStringList({"Card A", "Started later"}));
    QCOMPARE(ui->lstAsioDevices->selectedIndex(), 0);
    QCOMPARE(itemTexts(ui->lstAsioInputs),
             QStringList({"0 : In 1", "1 : In 2"}));
    QStringList added;
    for (const LogLine &line : shownLines(*ui->reLog).mid(before))
      added.append(line.text);
    QStringList expected;
    // The closing lines must come before the search: five new lines with a relay running, two when
    // idle.
    if (running)
      expected << "Closing BASS and ASIO device..."
               << ". ASIO device closed."
               << ". BASS closed.";
    expected << kSearching << ". 2 ASIO device(s) found.";
    QCOMPARE(added, expected);
    // Silver in both cases: Refresh does not start the relay again after stopping it.
    QCOMPARE(lampCode(ui.form()), QStringLiteral("sss"));
    // The device of the first list was let go, the new first one opened.
    QCOMPARE(first->closed.load(), first->opened.load() - 1);
  }
};

// The Q_OBJECT class is defined in a .cpp, so moc's output for it has to be included below the
// class, or the link would lack its meta-object.
QTEST_MAIN(DiscoveryTest)
#include "DiscoveryTest.moc"
