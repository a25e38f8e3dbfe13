// The window's own behaviour: the log, the layout under resizing, the panel
// button, the tab order, the captions, and the list, bar and check box
// adapters.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <climits>

#include "AddedControls.h"
#include "AppFonts.h"
#include "AppIcon.h"
#include "AsioRelay.h"
#include "Colours.h"
#include "EventLog.h"
#include "FormHarness.h"
#include "LevelBar.h"
#include "ListBox.h"

using namespace gui_test;

namespace {

// Width a caption needs inside its control, by kind of control.
int neededWidth(const QWidget *widget, const QString &caption) {
  // A push button needs its text plus a margin on both sides, while a plain label needs just the
  // text.
  const QFontMetrics metrics(widget->font());
  if (qobject_cast<const QPushButton *>(widget))
    return metrics.horizontalAdvance(caption) +
           2 * widget->style()->pixelMetric(QStyle::PM_ButtonMargin);
  // The size hint covers the indicator, the gap and the box's own text, and ignores the caption
  // passed in. A check box can therefore be tested with its design caption but not with a wider
  // one.
  if (auto *box = qobject_cast<const QCheckBox *>(widget))
    return box->sizeHint().width();
  return metrics.horizontalAdvance(caption);
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { registerDesignFonts(); }

  void appendWhileScrolledUpJumpsToLastLine() {
    FormUnderTest ui({device()});
    for (int i = 0; i < 200; ++i)
      ui->AddLog(QStringLiteral("line %1").arg(i), clSilver);
    QScrollBar *bar = ui->reLog->verticalScrollBar();
    // Makes sure there is something to scroll; otherwise the comparison of value and maximum below
    // would hold trivially.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(0);

    ui->AddLog(QStringLiteral("last"), clYellow);

    QCOMPARE(bar->value(), bar->maximum());
    // Looks at what is really visible: the cursor at the bottom left of the viewport is in the
    // last line shown, and selecting from its start to its end gives that line's text.
    QTextCursor lastVisible = ui->reLog->cursorForPosition(
        ui->reLog->viewport()->rect().bottomLeft());
    lastVisible.movePosition(QTextCursor::StartOfLine);
    lastVisible.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    QCOMPARE(lastVisible.selectedText(), QStringLiteral("last"));
  }

  // Past its capacity the log lets its oldest lines go, and one line at the
  // top, however often it trims, tells how many; every line kept is whole
  // and keeps its colour.
  void fullLogGivesWayOldestFirst() {
    EventLog log;
    // The 1000 lines come to 7890 characters even without their line breaks, so a capacity of 4000
    // forces the log to trim.
    log.setCapacity(4000);
    const QColor colours[] = {clSilver, clLime, clRed, clYellow};
    const int appended = 1000;
    for (int i = 0; i < appended; ++i)
      log.appendLine(QStringLiteral("line %1").arg(i), colours[i % 4]);

    const QList<LogLine> lines = shownLines(log);
    // The notice at the top counts towards the capacity as well, since it is part of the document.
    QVERIFY(log.document()->characterCount() <= log.capacity());
    QVERIFY(log.linesRemoved() > 0);
    QCOMPARE(lines.front().text,
             EventLog::removedNotice(log.linesRemoved(), log.capacity()));
    QCOMPARE(lines.front().colour, clSilver);
    // The first line is the notice, so the others plus the removed ones must add up to what was
    // appended. A line lost without being counted would show here.
    QCOMPARE(lines.size() - 1 + log.linesRemoved(), qsizetype(appended));
    int notices = 0;
    for (int i = 1; i < lines.size(); ++i) {
      const int number = int(log.linesRemoved()) + i - 1;
      QCOMPARE(lines[i].text, QStringLiteral("line %1").arg(number));
      QCOMPARE(lines[i].colour, colours[number % 4]);
      // The notice starts with a bracket and the appended lines do not, so this counts old notices
      // left behind further down.
      notices += lines[i].text.startsWith(QLatin1Char('('));
    }
    QCOMPARE(notices, 0);
    QCOMPARE(
        EventLog::removedNotice(3, EventLog::kDefaultCapacity),
        QStringLiteral("(3 older lines removed: the log keeps 64 MB of text)"));
  }

  void logKeepsTextLiteralAndEachLineItsColour_data() {
    // Each text would change if the log read it as HTML: tags would vanish and entities would turn
    // into other characters.
    QTest::addColumn<QString>("text");
    QTest::newRow("bold tag") << QStringLiteral("<b>x</b>");
    QTest::newRow("image tag") << QStringLiteral("<img src=x>");
    QTest::newRow("angle brackets") << QStringLiteral("a < b > c");
    QTest::newRow("entity") << QStringLiteral("&amp; &lt;");
  }
  void logKeepsTextLiteralAndEachLineItsColour() {
    QFETCH(QString, text);
    // Without a device the window logs a red line at the start, so before is at least 1 and the
    // index before - 1 below is valid.
    FormUnderTest ui({});
    const int before = shownLines(*ui->reLog).size();

    ui->AddLog(text, clRed);
    ui->AddLog(QStringLiteral("after"), clLime);

    const QList<LogLine> lines = shownLines(*ui->reLog);
    QCOMPARE(lines.size(), before + 2);
    QCOMPARE(lines[before].text, text);
    QCOMPARE(lines[before].colour, clRed);
    // The red of the line above must not run on into this one.
    QCOMPARE(lines[before + 1].colour, clLime);
    QCOMPARE(lines[before - 1].colour, clRed);  // ". No ASIO device found."
  }

  void deviceNameWithMarkupIsShownAndLoggedAsText_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("bold tag") << QStringLiteral("<b>x</b>");
    QTest::newRow("image tag") << QStringLiteral("<img src=x>");
  }
  void deviceNameWithMarkupIsShownAndLoggedAsText() {
    QFETCH(QString, name);
    FormUnderTest ui({device(name.toStdString())});
    QCOMPARE(ui->lstAsioDevices->item(0)->text(), name);

    ui->btnStartClick();

    const QList<LogLine> lines = shownLines(*ui->reLog);
    // The complete line is compared, so a name that lost its tags or was escaped twice is not
    // found.
    const QString selected = QStringLiteral(". ASIO device selected = ") +
                             name + QStringLiteral(" (index = 0).");
    const auto found = std::find_if(
        lines.begin(), lines.end(),
        [&](const LogLine &line) { return line.text == selected; });
    QVERIFY2(found != lines.end(), qPrintable(selected));
    // In the HTML of the document, literal text appears as "&lt;img". A bare "<img" would mean
    // that a real image had been inserted.
    QVERIFY(!ui->reLog->document()->toHtml().contains(QStringLiteral("<img")));
  }

  void resizeMovesOnlyTheLog_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("logGeometry");
    // The log takes up the whole difference to the design size: 900 - 770 = 130 more in width
    // gives 870, and 700 - 572 = 128 more in height gives 314. In the smaller row the width stays
    // at 740, and the height shrinks by 572 - 450 = 122 to 64.
    QTest::newRow("larger") << QSize(900, 700) << QRect(16, 367, 870, 314);
    QTest::newRow("design") << QSize(770, 572) << QRect(16, 367, 740, 186);
    // Narrower than every control needs: held at the minimum width.
    QTest::newRow("smaller") << QSize(600, 450) << QRect(16, 367, 740, 64);
  }
  void resizeMovesOnlyTheLog() {
    QFETCH(QSize, size);
    QFETCH(QRect, logGeometry);
    FormUnderTest ui({device()});
    // Geometries are noted before the first resize, as the reference each control is held to.
    QList<QPair<QWidget *, QRect>> others;
    for (QWidget *child :
         ui->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
      if (child != ui->reLog) others.append({child, child->geometry()});
    // Guards the loop below: a control that went missing or was added without notice would
    // otherwise pass unseen. The log itself is not in the list.
    QCOMPARE(others.size(), 30 + 6);  // the design's, the added ones

    // Going through a larger size first makes each row a real change of size, the design row
    // included, and shows that the layout also finds its way back.
    ui->resize(QSize(1000, 800));
    ui->resize(size);
    // Lets pending layout and resize events run before the geometry is read.
    QCoreApplication::processEvents();

    QCOMPARE(ui->reLog->geometry(), logGeometry);
    for (const auto &[child, geometry] : others)
      QVERIFY2(child->geometry() == geometry, qPrintable(child->objectName()));
  }

  // The added controls sit clear of every control of the design and of
  // each other, inside the form's design size.
  void addedControlsOverlapNoDesignControl() {
    FormUnderTest ui({device()});
    const QStringList added = {
        QStringLiteral("btnMeasure"), QStringLiteral("btnSweep"),
        QStringLiteral("Label13"),    QStringLiteral("lblMeasured"),
        QStringLiteral("btnRefresh"), QStringLiteral("btnQuality")};
    QList<QPair<QString, QRect>> places;
    for (const QString &name : added) {
      const QWidget *widget = ui->findChild<QWidget *>(name);
      // Has to come before the pointer is used, and it names the control that was not found.
      QVERIFY2(widget, qPrintable(name));
      places.append({name, widget->geometry()});
    }
    // Quality... sits at the place kept for it.
    QCOMPARE(ui->btnQuality->geometry(), added_controls::kQuality);
    const QRect form(0, 0, 770, 572);
    for (const auto &[name, place] : places) {
      QVERIFY2(form.contains(place), qPrintable(name));
      for (const QWidget *other :
           ui->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // isVisibleTo() asks whether the control would show along with the form, so it works
        // whether or not the form is on the screen. Hidden controls may share a place with others.
        if (other->objectName() == name || !other->isVisibleTo(&ui.form()))
          continue;
        // Pairs of added controls are compared as well, since the inner loop runs over every
        // direct child of the form.
        QVERIFY2(!place.intersects(other->geometry()),
                 qPrintable(name + QStringLiteral(" overlaps ") +
                            other->objectName()));
      }
    }
    QCOMPARE(ui->btnRefresh->text(), QStringLiteral("Refresh"));
    QCOMPARE(ui->btnQuality->text(), QStringLiteral("Quality..."));
    QCOMPARE(ui->btnMeasure->text(), QStringLiteral("Measure"));
    QCOMPARE(ui->Label13->text(), QStringLiteral("Measured :"));
    QCOMPARE(ui->lblMeasured->text(), QStringLiteral("0 ms"));
    // As the design's value labels: aqua on black.
    QCOMPARE(ui->lblMeasured->palette().color(QPalette::Window), clBlack);
    QCOMPARE(ui->lblMeasured->palette().color(QPalette::WindowText), clAqua);
    // Compared with a label of the design too, so the two cannot drift apart if the design's
    // colour changes.
    QCOMPARE(ui->lblMeasured->palette().color(QPalette::WindowText),
             ui->lblLatencyTotal->palette().color(QPalette::WindowText));
  }

  void panelButtonLogsNothing_data() {
    QTest::addColumn<bool>("deviceInitialised");
    QTest::newRow("device initialised") << true;
    QTest::newRow("no device initialised") << false;
  }
  void panelButtonLogsNothing() {
    QFETCH(bool, deviceInitialised);
    auto script = device();
    // The device gets one setting, so that the panel has something to show and the initialised row
    // can reach the presenter.
    script->settings = {{"rate",
                         "Sample rate",
                         quorvel::bassasio::Setting::Kind::figure,
                         "48000",
                         {}}};
    FormUnderTest ui({script});
    // Stands in for the window's own modal panel.
    static int panelsShown;
    // The presenter is a plain function pointer, so its lambda cannot capture and the counter has
    // to be static. A static keeps its value between data rows, hence the reset.
    panelsShown = 0;
    // The count returned is at least 1, so the host reads it as TRUE, a panel that was shown.
    BASS_ASIO_SetPanelPresenter(
        [](const char *, void *) -> BOOL { return ++panelsShown; }, nullptr);
    if (!deviceInitialised) ui->btnStopClick();
    const int before = shownLines(*ui->reLog).size();

    QTest::mouseClick(ui->btnAsioPanel, Qt::LeftButton);

    QCOMPARE(panelsShown, deviceInitialised ? 1 : 0);
    QCOMPARE(shownLines(*ui->reLog).size(), before);
  }

  void tabOrderFollowsTheDesign() {
    FormUnderTest ui({device()});
    const QStringList expected = {
        QStringLiteral("btnStart"), QStringLiteral("btnStop"),
        QStringLiteral("lstAsioDevices"), QStringLiteral("btnAsioPanel"),
        QStringLiteral("lstAsioInputs"), QStringLiteral("lstAsioOutputs"),
        QStringLiteral("reLog"), QStringLiteral("cbInputAsMono"),
        // After the design's, the measurement's.
        QStringLiteral("btnMeasure"), QStringLiteral("btnSweep"),
        QStringLiteral("btnRefresh"), QStringLiteral("btnQuality")};
    QStringList order;
    // The focus chain is a ring, so the walk starts at the first expected control and ends when it
    // comes round to it again.
    QWidget *widget = ui->btnStart;
    do {
      // Keeps the form's direct children that take the focus by Tab. Inner parts such as the
      // viewports of the lists are also in the chain but have another parent, and labels take no
      // focus.
      if (widget->parentWidget() == &ui.form() &&
          (widget->focusPolicy() & Qt::TabFocus))
        order.append(widget->objectName());
      widget = widget->nextInFocusChain();
    } while (widget != ui->btnStart);
    QCOMPARE(order, expected);
  }

  // Each caption, at its widest, ends before the control to its right.
  void captionsFit_data() {
    QTest::addColumn<QString>("caption");  // empty: the design caption
    QTest::addColumn<int>("rightEdge");
    const struct {
      // The object name of the control; it also becomes the row's tag, from which the test finds
      // the widget again.
      const char *name;
      // For controls whose text changes at run time, the longest text they are expected to show;
      // null stands for the caption they start with.
      const char *widestCaption;
      // Counted in form pixels. Where it is written as a sum, it is the control's own left edge
      // plus its width, as in 16 + 75 = 91 for btnStart.
      int rightEdge;
    } rows[] = {
        {"btnStart", nullptr, 16 + 75},
        {"btnStop", nullptr, 97 + 75},
        {"btnAsioPanel", nullptr, 192 + 121},
        {"Label1", nullptr, 520},
        {"Label2", nullptr, 520},
        {"Label3", nullptr, 520},
        {"cbInputAsMono", nullptr, 352 + 121},
        {"Label7", nullptr, 608},
        {"Label8", nullptr, 608},
        {"Label10", nullptr, 608},
        {"Label9", nullptr, 608},
        {"Label11", nullptr, 29},
        {"Label12", nullptr, 29},
        {"Label4", nullptr, 263},
        {"Label5", nullptr, 510},
        {"Label6", nullptr, 753},
        {"lblLatencyTotal", "1000.000 ms", 608 + 73},
        {"lblBufSize", "8192", 608 + 73},
        {"lblLevelLeft", "-100.0 dB", 248 + 65},
        {"btnMeasure", "Measuring...", 684 + 72},
        {"btnSweep", nullptr, 684 + 72},
        {"btnQuality", nullptr, 684 + 72},
        {"Label13", nullptr, 633},
        {"lblMeasured", "1000.000 ms @ 8192", 633 + 120},
        {"btnRefresh", nullptr, 182 + 75},
    };
    // fromLatin1() turns a null pointer into a null string, which the test sees as empty.
    for (const auto &row : rows)
      QTest::newRow(row.name)
          << QString::fromLatin1(row.widestCaption) << row.rightEdge;
  }
  void captionsFit() {
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QFETCH(QString, caption);
    QFETCH(int, rightEdge);
    FormUnderTest ui({device()});
    QCOMPARE(ui->font().family(), QStringLiteral("Tahoma"));
    // font() tells what was asked for, QFontInfo what the system really delivers. With a
    // substitute font the widths measured below would mean nothing.
    QCOMPARE(QFontInfo(ui->font()).family(), QStringLiteral("Tahoma"));
    const QWidget *widget = ui->findChild<QWidget *>(name);
    QVERIFY(widget);
    // Read as a property, because labels, buttons and check boxes have no common base class with a
    // text() method.
    if (caption.isEmpty()) caption = widget->property("text").toString();

    const int width = neededWidth(widget, caption);
    // The left edge plus the needed width must not pass the limit; a caption that ends exactly on
    // it still fits.
    QVERIFY2(
        widget->x() + width <= rightEdge,
        qPrintable(QStringLiteral("%1 needs %2 px").arg(caption).arg(width)));
  }

  void listClickFiresOnUserSelectionOnly() {
    QWidget window;
    auto *list = new ListBox(&window);
    list->setGeometry(0, 0, 200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicks(list, &ListBox::userClicked);

    for (const char *text : {"a", "b", "c"})
      list->addItemText(QString::fromLatin1(text));
    // A selection made by the program changes the index but must not look like a click of the
    // user.
    list->selectIndex(0);
    QCOMPARE(clicks.size(), 0);
    QCOMPARE(list->selectedIndex(), 0);

    clickItem(list, 2);
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(list->selectedIndex(), 2);

    // Selecting the same item again changes nothing in the list, so a signal tied to a change of
    // the selection would miss this click.
    clickItem(list, 2);  // the selected item again
    QCOMPARE(clicks.size(), 2);

    // The keyboard counts as the user too: Up moves from item 2 to item 1 and signals once.
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(clicks.size(), 3);
    QCOMPARE(list->selectedIndex(), 1);

    // Nothing the user does clears the selection or selects with another
    // button: a press below the items, Ctrl+click and Ctrl+Space on the
    // selected item, a right or middle click on another.
    const QPoint belowItems(10,
                            list->visualItemRect(list->item(2)).bottom() + 20);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, belowItems);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->item(1)).center());
    QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton})
      QTest::mouseClick(list->viewport(), button, {},
                        list->visualItemRect(list->item(0)).center());
    QCOMPARE(list->selectedIndex(), 1);
    // How many signals the attempts above sent is left open; the count merely serves as the
    // baseline for the program's own calls below.
    const qsizetype afterAttempts = clicks.size();

    list->selectIndex(0);
    list->clearItems();
    list->addItemText(QStringLiteral("d"));
    QCOMPARE(clicks.size(), afterAttempts);
    // Clearing drops the selection, and the item added afterwards is not selected by itself.
    QCOMPARE(list->selectedIndex(), -1);
    // Without a selection the text passed in comes back.
    QCOMPARE(list->selectedText(QStringLiteral("<none>")),
             QStringLiteral("<none>"));
  }

  void levelBarDrawsAnyPositionClamped_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("drawn");
    QTest::newRow("silence") << -67 << 0;
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("middle") << 50 << 50;
    QTest::newRow("full") << 100 << 100;
    QTest::newRow("above full scale") << 110 << 100;
    // The largest int shows that clamping works without arithmetic that could overflow.
    QTest::newRow("largest") << INT_MAX << 100;
  }
  void levelBarDrawsAnyPositionClamped() {
    QFETCH(int, position);
    QFETCH(int, drawn);
    LevelBar bar;
    bar.setPosition(50);  // a previous value must not survive

    bar.setPosition(position);

    // The bar keeps the position as it was set and limits just the drawn value to 0 to 100, so 110
    // reads back as 110 but is drawn as 100.
    QCOMPARE(bar.position(), position);
    QCOMPARE(bar.value(), drawn);
  }

  void iconIsCompiledInAtEachSize() {
    const QIcon icon = applicationIcon();
    QVERIFY(!icon.isNull());
    for (const int size : {48, 128}) {
      // pixmap() may scale another size down, so the list of available sizes is checked first to
      // show that this one really exists.
      QVERIFY(icon.availableSizes().contains(QSize(size, size)));
      const QImage image = icon.pixmap(size).toImage();
      QCOMPARE(image.size(), QSize(size, size));
      // The drawing, not an empty square.
      QVERIFY(image.pixelColor(size / 2, size / 2).alpha() > 0);
    }
  }

  void monoCheckBoxDrivesMonoInput() {
    FormUnderTest ui({device()});
    // MonoInput is shared by the whole process, so the test first makes sure of the starting
    // state. The second toggle below leaves it false again for whatever runs next.
    QVERIFY(!MonoInput.load());

    QTest::mouseClick(ui->cbInputAsMono, Qt::LeftButton);
    QVERIFY(ui->cbInputAsMono->isChecked());
    QVERIFY(MonoInput.load());

    // Toggled by key this time, so mouse and keyboard are both shown to reach MonoInput, once in
    // each direction.
    QTest::keyClick(ui->cbInputAsMono, Qt::Key_Space);
    QVERIFY(!ui->cbInputAsMono->isChecked());
    QVERIFY(!MonoInput.load());
  }
};

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
