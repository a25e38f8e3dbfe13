// The settings dialog over a scripted device: an editor per kind of
// setting, changes applied as the user makes them (now, at the next Start,
// or refused), live figures, plain text and the user's decimal separator.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>

#include "AppFonts.h"
#include "FormHarness.h"
#include "PanelHarness.h"
#include "SettingNumbers.h"
#include "SettingsDialog.h"

using namespace gui_test;
using quorvel::bassasio::SettingApplied;

namespace {

// Finds by object name and by type together, so a null result means either no such row or an
// editor of another kind. The tests use that second meaning to prove which editor a setting did
// not get.
template <typename Widget>
Widget *editor(const QDialog &dialog, const char *id) {
  return dialog.findChild<Widget *>(QStringLiteral("setting-") +
                                    QString::fromLatin1(id));
}

// The placeholder keeps a missing label apart from a label whose note is empty, which is what a
// setting applied at once shows.
QString note(const QDialog &dialog, const char *id) {
  auto *label =
      dialog.findChild<QLabel *>(QStringLiteral("note-") + QLatin1String(id));
  return label ? label->text() : QStringLiteral("<no note>");
}

// Types `text` over the editor's contents and presses Return, as a user
// would.
void typeOver(QWidget *widget, const QString &text) {
  // A spin box is not itself a QLineEdit, so at most one of the two casts succeeds. Without the
  // selection the typed text would be inserted into the old value instead of replacing it.
  if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget)) spin->selectAll();
  if (auto *line = qobject_cast<QLineEdit *>(widget)) line->selectAll();
  QTest::keyClicks(widget, text);
  // Return commits the text; without it a spin box or line edit has not yet finished its edit.
  QTest::keyClick(widget, Qt::Key_Return);
}

// What the editor of `id` shows, as the host's text.
QString shown(const QDialog &dialog, const char *id) {
  // A choice answers with its item data, the value the host knows, and not with the label the user
  // reads.
  if (auto *box = editor<QComboBox>(dialog, id))
    return QString::fromLatin1(box->currentData().toByteArray());
  // QString::number ignores the locale and drops trailing zeros, so a box reading "6.0" comes back
  // as "6".
  if (auto *spin = editor<QDoubleSpinBox>(dialog, id))
    return QString::number(spin->value());
  if (auto *line = editor<QLineEdit>(dialog, id)) return line->text();
  return QStringLiteral("<no editor>");
}

// Sets the default locale for as long as it lives.
class LocaleScope {
 public:
  // previous_ is initialised before this body runs, and a default-constructed QLocale is the
  // default of that moment, so it holds the old locale. Create the scope before the widgets that
  // should follow it, since they take up the default locale when they are built.
  explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
  ~LocaleScope() { QLocale::setDefault(previous_); }

 private:
  QLocale previous_;
};

}  // namespace

// The dialog cases script a device, build the form over it and then open the dialog on its own.
// They check up to three sides of a change: what the editor shows, what reached script->applied
// and what was stored. The number helpers are tested directly, without a dialog.
class SettingsDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { registerDesignFonts(); }

  // The dialog is never shown here: its editors must be complete once the constructor returns.
  void eachKindGetsItsEditor() {
    auto script = device("Card A");
    script->settings = oneSettingOfEachKind();
    FormUnderTest ui({script});

    SettingsDialog dialog("Card A", "scripted");

    auto *clock = editor<QComboBox>(dialog, "clock");
    QVERIFY(clock);
    QCOMPARE(clock->count(), 3);
    // The label keeps its markup as plain characters, since a driver may put anything into a name.
    QCOMPARE(clock->itemText(1), QStringLiteral("External <i>word</i>"));
    // The driver's own value travels as item data beside the label, so the two may differ.
    QCOMPARE(clock->itemData(2).toByteArray(), QByteArray("ADAT"));
    QCOMPARE(clock->currentIndex(), 0);

    auto *gain = editor<QDoubleSpinBox>(dialog, "gain");
    QVERIFY(gain);
    QCOMPARE(gain->minimum(), -12.0);
    QCOMPARE(gain->maximum(), 12.0);
    QCOMPARE(gain->singleStep(), 0.5);
    // One decimal follows from the step of 0.5. The text checked below also needs a default locale
    // that writes a decimal point.
    QCOMPARE(gain->decimals(), 1);
    QCOMPARE(gain->value(), -3.5);
    QCOMPARE(gain->text(), QStringLiteral("-3.5"));

    auto *name = editor<QLineEdit>(dialog, "client-name");
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("quorvel"));

    // A figure is shown, never edited.
    QVERIFY(!editor<QComboBox>(dialog, "xruns"));
    // Asking for the base class rules out each kind of spin box, not just the one used for
    // numbers.
    QVERIFY(!editor<QAbstractSpinBox>(dialog, "xruns"));
    QVERIFY(!editor<QLineEdit>(dialog, "xruns"));
    // The figure's label carries the same "setting-" name an editor would, so the lookup is
    // shared.
    auto *xruns = editor<QLabel>(dialog, "xruns");
    QVERIFY(xruns);
    QCOMPARE(xruns->text(), QStringLiteral("0"));
    // Only editing is ruled out; selecting the text to copy it may stay possible.
    QVERIFY(!(xruns->textInteractionFlags() & Qt::TextEditable));

    // Driver text is literal wherever it appears.
    bool labelSeen = false;
    // The check covers each label in the dialog, because the default text format would guess at
    // rich text and render a caption with tags in it.
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
      QCOMPARE(label->textFormat(), Qt::PlainText);
      labelSeen |= label->text() == QStringLiteral("Clock <b>source</b>");
    }
    // Without this the loop would also pass if the driver's caption were missing altogether.
    QVERIFY(labelSeen);
    // Nothing is applied by merely showing the settings.
    QVERIFY(script->applied.empty());
  }

  // The first rows take the decimals from the step: 0.25 needs two, 64 needs none. With a step of
  // 0 the value or the range has to supply them.
  void decimalsFollowTheStep_data() {
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("decimals");
    QTest::newRow("whole steps") << 1.0 << 0.0 << 10.0 << QByteArray("3") << 0;
    QTest::newRow("steps of 64")
        << 64.0 << 64.0 << 4096.0 << QByteArray("256") << 0;
    QTest::newRow("halves") << 0.5 << -12.0 << 12.0 << QByteArray("0") << 1;
    // 0.1 has no exact binary form, so this row fails if the decimals are counted from the raw
    // digits of the double.
    QTest::newRow("tenths") << 0.1 << 0.0 << 1.0 << QByteArray("0.3") << 1;
    QTest::newRow("quarters") << 0.25 << 0.0 << 1.0 << QByteArray("0") << 2;
    QTest::newRow("hundredths") << 0.01 << 0.0 << 1.0 << QByteArray("0") << 2;
    QTest::newRow("thousandths") << 0.001 << 0.0 << 1.0 << QByteArray("0") << 3;
    // A step of 1e-9 would need nine decimals; the count stops at six.
    QTest::newRow("finer than shown")
        << 1e-9 << 0.0 << 1.0 << QByteArray("0") << 6;
    // With no step to go by, the three decimals come from the value's text, "12.375".
    QTest::newRow("no step, from the value")
        << 0.0 << 0.0 << 100.0 << QByteArray("12.375") << 3;
    // The value "7" has no decimals, so the one expected here comes from the minimum of 0.5.
    QTest::newRow("no step, from the range")
        << 0.0 << 0.5 << 100.0 << QByteArray("7") << 1;
  }
  void decimalsFollowTheStep() {
    QFETCH(double, step);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(QByteArray, value);
    QFETCH(int, decimals);
    QCOMPARE(decimalsFor(step, minimum, maximum, value), decimals);
  }

  // The grid starts at the minimum and the result must stay within the range, even where the
  // maximum is not a grid point.
  void numbersSnapToTheGrid_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("snapped");
    // 0.3 / 0.25 is 1.2 steps, which rounds to one step and gives 0.25.
    QTest::newRow("nearest step") << 0.3 << 0.0 << 1.0 << 0.25 << 0.25;
    // (70 - 64) / 32 is about 0.19 of a step, which rounds to none and leaves the minimum, 64.
    QTest::newRow("grid from the minimum")
        << 70.0 << 64.0 << 4096.0 << 32.0 << 64.0;
    // 0.9 / 0.25 is 3.6 steps. Rounding to four would give 1.0, past the maximum, so the last grid
    // point inside the range is expected: 0.75.
    QTest::newRow("maximum off the grid") << 0.9 << 0.0 << 0.9 << 0.25 << 0.75;
    QTest::newRow("below") << -5.0 << 0.0 << 1.0 << 0.25 << 0.0;
    QTest::newRow("above") << 5.0 << 0.0 << 1.0 << 0.25 << 1.0;
    // A step of 0 means no grid: the value passes unchanged, and nothing may divide by the step.
    QTest::newRow("no step") << 0.123 << 0.0 << 1.0 << 0.0 << 0.123;
  }
  void numbersSnapToTheGrid() {
    QFETCH(double, value);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, step);
    QFETCH(double, snapped);
    // QCOMPARE compares doubles with a relative tolerance, so a tiny rounding error in the
    // multiplication does not fail a row.
    QCOMPARE(snapToGrid(value, minimum, maximum, step), snapped);
  }

  // The German default is there to be ignored: text exchanged with the driver keeps its decimal
  // point whatever the user's locale.
  void numberTextIsCLocale() {
    const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(numberText(2.5, 1), QByteArray("2.5"));
    QCOMPARE(numberText(48000, 0), QByteArray("48000"));
    // -0.001 rounds to zero at two decimals, and the sign must go with it. The next line shows
    // that a value which stays negative keeps its sign.
    QCOMPARE(numberText(-0.001, 2), QByteArray("0.00"));
    QCOMPARE(numberText(-0.25, 2), QByteArray("-0.25"));
    QVERIFY(parseNumber("12.37") == 12.37);
    QVERIFY(!parseNumber("12,37"));
    // Common number parsers accept "nan", but a NaN fails every range comparison and so has to be
    // refused as text.
    QVERIFY(!parseNumber("nan"));
  }

  // Four outcomes times four kinds of edit give sixteen rows. The outcome travels as an int and is
  // cast back in the test.
  void changesAreAppliedAsMade_data() {
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QString>("typed");  // empty: the next choice
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("applied");
    for (const auto &[name, outcome] :
         {std::pair{"now", SettingApplied::now},
          std::pair{"next start", SettingApplied::nextStart},
          std::pair{"next listing", SettingApplied::nextListing},
          std::pair{"refused", SettingApplied::refused}}) {
      const QByteArray row(name);
      // The empty text selects the keyboard path: one press of Down from the first choice lands on
      // the second, whose value is expected here.
      QTest::newRow("choice, " + row)
          << QByteArray("clock") << QString() << int(outcome)
          << QStringLiteral("External <i>word</i>");
      QTest::newRow("number, " + row)
          << QByteArray("gain") << QStringLiteral("2.5") << int(outcome)
          << QStringLiteral("2.5");
      // The grid runs in steps of 0.5 from -12: (2.7 + 12) / 0.5 is 29.4 steps, which rounds to 29
      // and gives 2.5.
      QTest::newRow("number off the grid, " + row)
          << QByteArray("gain") << QStringLiteral("2.7") << int(outcome)
          << QStringLiteral("2.5");
      // The tags must reach the driver, the editor and the store as typed, neither stripped nor
      // escaped.
      QTest::newRow("text, " + row)
          << QByteArray("client-name") << QStringLiteral("rig <b>2</b>")
          << int(outcome) << QStringLiteral("rig <b>2</b>");
    }
  }
  void changesAreAppliedAsMade() {
    QFETCH(QByteArray, id);
    QFETCH(QString, typed);
    QFETCH(int, outcome);
    QFETCH(QString, applied);
    const IsolatedSettings config;
    auto script = device();
    script->settings = oneSettingOfEachKind();
    script->applies = SettingApplied(outcome);
    FormUnderTest ui({script});
    SettingsDialog dialog("Scripted", "scripted");
    dialog.show();
    QWidget *widget = dialog.findChild<QWidget *>(QStringLiteral("setting-") +
                                                  QString::fromLatin1(id));
    QVERIFY(widget);
    // Read before the edit, as a refusal is expected to bring back exactly this text.
    const QString before = shown(dialog, id.constData());
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Taken once the dialog is exposed and before a note can appear, so the comparison at the end
    // shows only what the note did.
    const int width = dialog.width();

    if (typed.isEmpty())
      QTest::keyClick(widget, Qt::Key_Down);
    else
      typeOver(widget, typed);

    const QString key = QStringLiteral("scripted/") + QString::fromLatin1(id);
    switch (SettingApplied(outcome)) {
      case SettingApplied::now:
      case SettingApplied::nextStart:
      case SettingApplied::nextListing:
        // Exactly one application: Return must not apply the value a second time when the editor
        // also reports the end of editing.
        QCOMPARE(script->applied.size(), size_t(1));
        QCOMPARE(script->applied[0].first, id.toStdString());
        QCOMPARE(QString::fromStdString(script->applied[0].second), applied);
        QCOMPARE(shown(dialog, id.constData()), applied);
        // A value in force at once needs no note. The two deferred outcomes must tell the user
        // what they wait for, each in its own words.
        QCOMPARE(note(dialog, id.constData()),
                 SettingApplied(outcome) == SettingApplied::now ? QString()
                 : SettingApplied(outcome) == SettingApplied::nextStart
                     ? SettingsDialog::nextStartNote()
                     : SettingsDialog::nextLaunchNote());
        // A deferred value is stored just like an immediate one, under the driver type and the
        // setting's id, such as "scripted/gain".
        QCOMPARE(config.stored(key).toString(), applied);
        break;
      case SettingApplied::refused:
        QCOMPARE(shown(dialog, id.constData()), before);
        QCOMPARE(note(dialog, id.constData()), SettingsDialog::refusedNote());
        // An invalid variant means the key was never written, which is stricter than finding an
        // empty value.
        QVERIFY(!config.stored(key).isValid());
        break;
    }
    // Return in an editor does not close the dialog.
    QVERIFY(dialog.isVisible());
    // A note that appeared leaves the dialog as wide as it opened, every
    // row still in sight.
    QCoreApplication::processEvents();
    // The events processed just before let the layout react to the note; without them this would
    // compare a width not yet updated.
    QCOMPARE(dialog.width(), width);
    const auto *rows = dialog.findChild<QScrollArea *>();
    QVERIFY(rows);
    QVERIFY(!rows->horizontalScrollBar()->isVisible());
  }

  // The gain goes from -3.5 to 6, which is taken, then to 7, which is refused. The editor must
  // return to 6 and not to the opening -3.5.
  void refusalRestoresTheValueLastTaken() {
    const IsolatedSettings config;
    auto script = device();
    script->settings = oneSettingOfEachKind();
    FormUnderTest ui({script});
    SettingsDialog dialog("Scripted", "scripted");
    dialog.show();
    auto *gain = editor<QDoubleSpinBox>(dialog, "gain");
    typeOver(gain, QStringLiteral("6"));
    QCOMPARE(config.stored(QStringLiteral("scripted/gain")).toString(),
             QStringLiteral("6.0"));

    // The script can be changed while the dialog is open, so the next edit meets the new answer.
    script->applies = SettingApplied::refused;
    typeOver(gain, QStringLiteral("7"));

    // The driver took 6.0, whatever it described when the dialog opened.
    QCOMPARE(gain->value(), 6.0);
    QCOMPARE(note(dialog, "gain"), SettingsDialog::refusedNote());
    // The refused 7 must leave the earlier stored value alone, neither overwriting nor removing
    // it.
    QCOMPARE(config.stored(QStringLiteral("scripted/gain")).toString(),
             QStringLiteral("6.0"));
    // A later change that is taken clears the note.
    script->applies = SettingApplied::now;
    typeOver(gain, QStringLiteral("8"));
    QCOMPARE(note(dialog, "gain"), QString());
  }

  // Covers three ways to commit without a change: a number retyped, a text retyped, and Return in
  // an editor nobody touched.
  void unchangedValuesAreNotApplied() {
    auto script = device();
    script->settings = oneSettingOfEachKind();
    FormUnderTest ui({script});
    SettingsDialog dialog("Scripted", "scripted");
    dialog.show();

    typeOver(editor<QDoubleSpinBox>(dialog, "gain"), QStringLiteral("-3.5"));
    typeOver(editor<QLineEdit>(dialog, "client-name"),
             QStringLiteral("quorvel"));
    auto *name = editor<QLineEdit>(dialog, "client-name");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);

    QVERIFY(script->applied.empty());
  }

  // The device's script is changed behind the dialog's back, so only the dialog's own refresh can
  // bring the new figure in.
  void figuresStayLiveWhileOpen() {
    auto script = device();
    script->settings = oneSettingOfEachKind();
    FormUnderTest ui({script});
    SettingsDialog dialog("Scripted", "scripted");
    dialog.show();
    auto *xruns = editor<QLabel>(dialog, "xruns");

    // Index 3 is the figure; this depends on the order in which oneSettingOfEachKind() returns its
    // settings.
    script->settings[3].value = "17";
    // The retrying compare keeps the event loop running until the refresh timer has fired, where a
    // plain compare would see the old text.
    QTRY_COMPARE(xruns->text(), QStringLiteral("17"));
    script->settings[3].value = "18 <b>late</b>";
    QTRY_COMPARE(xruns->text(), QStringLiteral("18 <b>late</b>"));

    // A device whose settings went away leaves the last figure shown.
    script->settings.clear();
    // Two refresh periods leave time for at least one refresh after the settings were cleared. A
    // retrying compare would pass at once and prove nothing, since the text is meant to stay.
    QTest::qWait(2 * SettingsDialog::kRefreshMs);
    QCOMPARE(xruns->text(), QStringLiteral("18 <b>late</b>"));
    QVERIFY(script->applied.empty());
  }

  // The comma belongs to the editor alone: "1,5" is typed and shown, while the driver and the
  // store both get "1.5".
  void numbersUseTheUsersDecimalSeparator() {
    const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    const IsolatedSettings config;
    auto script = device();
    script->settings = oneSettingOfEachKind();
    FormUnderTest ui({script});
    SettingsDialog dialog("Scripted", "scripted");
    dialog.show();
    auto *gain = editor<QDoubleSpinBox>(dialog, "gain");
    QCOMPARE(gain->text(), QStringLiteral("-3,5"));

    typeOver(gain, QStringLiteral("1,5"));

    QCOMPARE(gain->text(), QStringLiteral("1,5"));
    QCOMPARE(script->applied.size(), size_t(1));
    QCOMPARE(script->applied[0].second, std::string("1.5"));
    QCOMPARE(config.stored(QStringLiteral("scripted/gain")).toString(),
             QStringLiteral("1.5"));
  }

  // Either separator typed is the decimal separator, in either locale:
  // Qt alone reads the other one as a group separator, ten times too much.
  void eitherDecimalSeparatorIsTaken_data() {
    // Each row gives the locale, the typed text and the text the box must settle on, always with
    // two decimals because the step is 0.01.
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("C locale, comma")
        << false << QStringLiteral("12,5") << QStringLiteral("12.50");
    QTest::newRow("C locale, point")
        << false << QStringLiteral("12.5") << QStringLiteral("12.50");
    QTest::newRow("German, point")
        << true << QStringLiteral("12.5") << QStringLiteral("12,50");
    QTest::newRow("German, comma")
        << true << QStringLiteral("12,5") << QStringLiteral("12,50");
    // The point is taken as the decimal separator even after four digits, and the result is shown
    // without a thousands separator.
    QTest::newRow("German, thousands")
        << true << QStringLiteral("1234.56") << QStringLiteral("1234,56");
  }
  void eitherDecimalSeparatorIsTaken() {
    QFETCH(bool, german);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // In place before the dialog is built, so the spin box is created under the locale being
    // tested.
    const LocaleScope locale(german ? QLocale(QLocale::German, QLocale::Germany)
                                    : QLocale::c());
    const IsolatedSettings config;
    auto script = device();
    // The maximum of 2000 leaves room for a misreading: 12.5 taken as 125 would still be in range,
    // so clamping cannot hide the mistake.
    quorvel::bassasio::Setting delay{"delay",
                                     "Extra delay (frames)",
                                     quorvel::bassasio::Setting::Kind::number,
                                     "0.00",
                                     {},
                                     0,
                                     2000,
                                     0.01};
    script->settings = {delay};
    FormUnderTest ui({script});
    SettingsDialog dialog("Scripted", "scripted");
    dialog.show();
    auto *box = editor<QDoubleSpinBox>(dialog, "delay");
    QVERIFY(box);

    typeOver(box, typed);

    QCOMPARE(box->text(), shown);
    QCOMPARE(script->applied.size(), size_t(1));
    // Works on a copy because replace() changes the string in place. "12,50" becomes "12.50", the
    // text the driver must receive in either locale.
    QCOMPARE(QString::fromStdString(script->applied[0].second),
             QString(shown).replace(QLatin1Char(','), QLatin1Char('.')));
    QCOMPARE(note(dialog, "delay"), QString());
  }

  // A driver's figures are C-locale text; their measured numbers are shown
  // as the window shows its own, names are left as they are.
  void figuresFollowTheLocale_data() {
    // Each row gives the driver's text and its German form; in the C locale the driver's text must
    // come through unchanged.
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("german");
    QTest::newRow("latency") << QStringLiteral("256 frames, 5.333 ms")
                             << QStringLiteral("256 frames, 5,333 ms");
    QTest::newRow("load") << QStringLiteral("12.3 %")
                          << QStringLiteral("12,3 %");
    // Rules out a plain swap of points for commas, which would turn the name into "USB Audio 2,0".
    QTest::newRow("a name with a version")
        << QStringLiteral("USB Audio 2.0") << QStringLiteral("USB Audio 2.0");
    // No grouping is added: German number formatting could otherwise give "48.000", which reads
    // like a decimal.
    QTest::newRow("whole numbers")
        << QStringLiteral("48000") << QStringLiteral("48000");
  }
  void figuresFollowTheLocale() {
    QFETCH(QString, figure);
    QFETCH(QString, german);
    for (const bool inGerman : {false, true}) {
      // Declared inside the loop so that each pass restores the default locale before the next one
      // sets its own.
      const LocaleScope locale(
          inGerman ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
      auto script = device();
      quorvel::bassasio::Setting shown{"load",
                                       "Load",
                                       quorvel::bassasio::Setting::Kind::figure,
                                       figure.toStdString(),
                                       {},
                                       0,
                                       0,
                                       0};
      script->settings = {shown};
      FormUnderTest ui({script});
      SettingsDialog dialog("Scripted", QByteArray());
      auto *label = editor<QLabel>(dialog, "load");
      QVERIFY(label);
      QCOMPARE(label->text(), inGerman ? german : figure);
    }
  }

  // The change still has to reach the driver; only the storing is left out, as there is no driver
  // type to file it under.
  void withoutDriverTypeNothingIsStored() {
    const IsolatedSettings config;
    auto script = device();
    script->settings = oneSettingOfEachKind();
    FormUnderTest ui({script});
    SettingsDialog dialog("Scripted", QByteArray());
    dialog.show();

    QTest::keyClick(editor<QComboBox>(dialog, "clock"), Qt::Key_Down);

    QCOMPARE(script->applied.size(), size_t(1));
    // Looks at the whole store, not one key, so a value filed under an unexpected name is caught
    // too. That works only because the isolated folder starts out empty.
    QVERIFY(QSettings().allKeys().isEmpty());
  }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include has to follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SettingsDialogTest)
#include "SettingsDialogTest.moc"
