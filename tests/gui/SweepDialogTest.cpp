// The sweep dialog's table and files: whole reasons without sideways
// scrolling, one polarity word, a proposed file name in one remembered
// folder, and errors in one true line.
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "AppFonts.h"
#include "LatencyWriters.h"
#include "SaveNames.h"
#include "SweepDialog.h"

using quorvel::probe::BufferMeasurement;
using quorvel::probe::LatencyReport;
using quorvel::probe::LatencyRun;

namespace {

// Long enough to need several lines in the table's last column, which is what the wrapping test
// depends on.
const QString kLongReason = QStringLiteral(
    "no signal on input 0; it may not be connected to output 0, or the "
    "loop's level is below the noise floor the meter needs to tell it");

// A JACK-like sweep of nine sizes: the even ones measured (the second one
// inverted), the odd ones failed with a long reason.
LatencyReport nineSizes() {
  // The sizes double from 16 to 4096 frames. For the first, the measured total is 3 * 16 + 12.37 =
  // 60.37 frames, about 1.258 ms at 48000 Hz; the reported 16 in and 32 out leave the 12.37 extra
  // frames. The figures have to stay consistent in this way when one of them is changed.
  LatencyReport report;
  // The brackets, slash, colon and quotes are there for the file name test, which expects none of
  // them in the proposed name.
  report.device.summary.name = "JACK (q/a: \"lab\")";
  for (int i = 0; i < 9; ++i) {
    BufferMeasurement b;
    b.requestedFrames = 16 << i;
    b.started = true;
    b.frames = b.requestedFrames;
    b.sampleRate = 48000;
    b.reportedInput = b.frames;
    b.reportedOutput = 2 * b.frames;
    LatencyRun run;
    if (i % 2 == 0) {
      run.result.hasFigure = true;
      run.result.frames = 3 * b.frames + 12.37;
      run.result.ms = run.result.frames * 1000.0 / 48000;
      run.result.polarity = i == 2 ? quorvel::measure::Polarity::inverted
                                   : quorvel::measure::Polarity::upright;
      run.extraFrames = 12.37;
    } else {
      run.failure = kLongReason.toStdString();
    }
    b.runs.push_back(run);
    report.buffers.push_back(b);
  }
  return report;
}

// Runs `trigger`; answers the save dialog it opens with `answer`, after
// noting where it proposed to save.
QString answerSaveDialog(const std::function<void()> &trigger,
                         const QString &answer) {
  QString proposed;
  QTimer poll;
  poll.setInterval(10);
  // The trigger does not return while the save dialog is open, so the answer has to come from a
  // timer that fires inside the dialog's own event loop.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto *dialog =
        qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    // No file dialog is up yet; the next tick looks again.
    if (!dialog) return;
    // Stopped before the dialog is answered, so a further tick cannot answer it a second time.
    poll.stop();
    // value(0) gives an empty string when nothing is selected, where plain indexing would be out
    // of range.
    proposed = dialog->selectedFiles().value(0);
    if (answer.isEmpty()) {
      dialog->reject();
      return;
    }
    dialog->selectFile(answer);
    // QFileDialog declares accept() protected, so it is invoked by name through the meta-object
    // system.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  // Has to start before the trigger, which blocks. If no dialog appears, the timer ends with this
  // function and the proposal comes back empty.
  poll.start();
  trigger();
  return proposed;
}

}  // namespace

class SweepDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    registerDesignFonts();
    // Points the writable standard locations at test directories, away from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
  }

  void reasonsAreShownWholeWithoutScrollingSideways() {
    SweepDialog dialog;
    dialog.show();
    // Column widths and scroll bars get their real sizes once the window is laid out, so the
    // measurements below need it on the screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.showReport(nineSizes());
    QCoreApplication::processEvents();
    QTableWidget *table = dialog.table();
    QCOMPARE(table->rowCount(), 9);

    QVERIFY(!table->horizontalScrollBar()->isVisible());
    const int last = table->columnCount() - 1;
    const int width = table->columnWidth(last);
    qInfo("reason column %d of %d px", width, table->viewport()->width());
    // Room for a few words a line at least.
    QVERIFY(width >= table->viewport()->width() / 3);
    // The odd rows are the failed sizes of nineSizes(), which carry the reason in the last column.
    for (int row = 1; row < 9; row += 2) {
      QTableWidgetItem *note = table->item(row, last);
      QCOMPARE(note->text(), kLongReason);
      QCOMPARE(note->toolTip(), kLongReason);
      // Wrapped, the row is as high as the whole reason needs.
      const QRect needed = QFontMetrics(table->font())
                               .boundingRect(QRect(0, 0, width - 8, 10000),
                                             Qt::TextWordWrap, kLongReason);
      // The reason is measured 8 px narrower than the column. That can make it wrap sooner but not
      // later, so the height asked for errs on the high side.
      QVERIFY2(table->rowHeight(row) >= needed.height(),
               qPrintable(QStringLiteral("row %1 is %2 px, the reason %3")
                              .arg(row)
                              .arg(table->rowHeight(row))
                              .arg(needed.height())));
    }
  }

  // The same word in the table and the CSV; JSON keeps its own.
  void polarityIsOneWordForPeople() {
    SweepDialog dialog;
    const LatencyReport report = nineSizes();
    dialog.showReport(report);
    const int last = dialog.table()->columnCount() - 1;
    // Row 0 was measured upright and row 2 is the inverted one, so both words are covered.
    QCOMPARE(dialog.table()->item(0, last)->text(), QStringLiteral("normal"));
    QCOMPARE(dialog.table()->item(2, last)->text(), QStringLiteral("inverted"));

    const QString csv =
        QString::fromStdString(quorvel::probe::latencyCsv(report));
    const QString json =
        QString::fromStdString(quorvel::probe::latencyJson(report));
    // The commas on both sides make sure the word fills a whole field and is not part of a longer
    // text.
    QVERIFY(csv.contains(QStringLiteral(",normal,")));
    QVERIFY(csv.contains(QStringLiteral(",inverted,")));
    QVERIFY(!csv.contains(QStringLiteral("upright")));
    QVERIFY(json.contains(QStringLiteral("\"upright\"")));
  }

  void proposedNamesAreSafeForFiles_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("name");
    // The expected names show the rule: a run of unsuitable characters becomes one hyphen, none is
    // left at either end, accented letters stay, and a name with nothing usable left becomes
    // "device".
    const struct {
      const char *device, *name;
    } rows[] = {
        {"Quorvel Virtual Device", "Quorvel-Virtual-Device"},
        {"JACK (q/a: \"lab\")", "JACK-q-a-lab"},
        {"../..\\etc", "etc"},
        {"", "device"},
        {"***", "device"},
        {"Carte Son Élève", "Carte-Son-Élève"},
    };
    // An empty name would make an empty row tag, so that row is called "empty". The texts hold
    // accented letters, hence fromUtf8().
    for (const auto &row : rows)
      QTest::newRow(row.device[0] ? row.device : "empty")
          << QString::fromUtf8(row.device) << QString::fromUtf8(row.name);
  }
  void proposedNamesAreSafeForFiles() {
    QFETCH(QString, device);
    QFETCH(QString, name);
    const QDateTime when(QDate(2027, 1, 4), QTime(17, 5, 9));
    QCOMPARE(proposedFileName(device, QStringLiteral("sweep"), when,
                              QStringLiteral(".png")),
             name + QStringLiteral("-sweep-20270104-170509.png"));
    // The device part is cut from 300 to 64 characters. With an empty middle part two hyphens
    // remain, and the time stamp "20270104-170509" has 15 characters, which makes 81.
    QCOMPARE(proposedFileName(QString(300, QLatin1Char('a')), QString(), when,
                              QString())
                 .size(),
             64 + 2 + 15);
  }

  // The CSV is proposed where the PNG went, under the device's name.
  void bothFilesShareOneFolder() {
    QTemporaryDir folder;
    SweepDialog dialog;
    dialog.show();
    dialog.showReport(nineSizes());
    const QString png = folder.filePath(QStringLiteral("plot.png"));

    const QString firstProposal = answerSaveDialog(
        [&] { QTest::mouseClick(dialog.savePngButton(), Qt::LeftButton); },
        png);
    // The proposal uses the current time, so only the number of digits can be checked, not their
    // value.
    QVERIFY2(QRegularExpression(
                 QStringLiteral("/JACK-q-a-lab-sweep-\\d{8}-\\d{6}\\.png$"))
                 .match(firstProposal)
                 .hasMatch(),
             qPrintable(firstProposal));
    QVERIFY(QFileInfo::exists(png));
    QCOMPARE(dialog.status()->text(), QStringLiteral("Saved ") + png);

    // The empty answer cancels the dialog: no CSV is written, and the proposal was noted before
    // that.
    const QString csvProposal = answerSaveDialog(
        [&] { QTest::mouseClick(dialog.saveCsvButton(), Qt::LeftButton); },
        QString());
    QCOMPARE(QFileInfo(csvProposal).absolutePath(),
             QFileInfo(png).absolutePath());
    QVERIFY(csvProposal.endsWith(QStringLiteral(".csv")));
  }

  // Each failure in one line that names the file and the true cause.
  void saveErrorsSayWhy_data() {
    QTest::addColumn<bool>("png");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("cause");
    // On Linux /dev/full can be opened but refuses each write, so its rows reach the failure while
    // writing. The missing folder fails earlier, when the file is opened.
    QTest::newRow("PNG, full device")
        << true << QStringLiteral("/dev/full")
        << QStringLiteral("No space left on device");
    QTest::newRow("CSV, full device")
        << false << QStringLiteral("/dev/full")
        << QStringLiteral("No space left on device");
    QTest::newRow("PNG, no such folder")
        << true << QStringLiteral("/nonexistent/x.png")
        << QStringLiteral("No such file or directory");
  }
  void saveErrorsSayWhy() {
    QFETCH(bool, png);
    QFETCH(QString, path);
    QFETCH(QString, cause);
    SweepDialog dialog;
    dialog.showReport(nineSizes());
    QString error;
    // Calls the save methods directly, without a file dialog, so the path reaches them exactly as
    // given.
    QVERIFY(
        !(png ? dialog.savePng(path, &error) : dialog.saveCsv(path, &error)));
    // The message has to end with path and cause, for example "/dev/full: No space left on
    // device"; the words before that are left open.
    QVERIFY2(error.endsWith(path + QStringLiteral(": ") + cause),
             qPrintable(error));
    QVERIFY(!error.contains(QLatin1Char('\n')));
  }
};

QTEST_MAIN(SweepDialogTest)
#include "SweepDialogTest.moc"
