/*
 * Runs the real main window over scripted devices and turns what it shows into plain values for
 * tests to compare. The device discovery is process-wide and must be set before the window exists,
 * because the window searches as it starts; both constructors do that and then share create().
 * Clicks go through Qt's mouse events, so the form's own handlers run.
 */
#include "FormHarness.h"

#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

#include "AsioRelay.h"
#include "BASS.h"
#include "BassASIO.h"
#include "Colours.h"
#include "EventLog.h"
#include "Lamp.h"
#include "ListBox.h"

namespace gui_test {

std::shared_ptr<DriverScript> device(const std::string &name) {
  auto script = std::make_shared<DriverScript>();
  script->name = name;
  return script;
}

void useDevices(const Scripts &scripts) {
  quorvel::bassasio::testing::installScriptedDevices(scripts);
}

QList<LogLine> shownLines(const EventLog &log) {
  QList<LogLine> lines;
  for (const EventLog::Line &line : log.lines())
    lines.append({line.text, line.colour});
  return lines;
}

namespace {

// Matches exact RGB values, so a shade that is slightly off becomes '?' and fails the comparison.
QChar letterFor(const QColor &colour) {
  if (colour == QColor(0xC0, 0xC0, 0xC0)) return QLatin1Char('s');
  if (colour == QColor(0x00, 0xFF, 0x00)) return QLatin1Char('l');
  if (colour == QColor(0xFF, 0x00, 0x00)) return QLatin1Char('r');
  return QLatin1Char('?');
}

}  // namespace

QString lampCode(const TForm1 &form) {
  QString code;
  for (const Lamp *lamp :
       {form.shBass, form.shBassAsio, form.shBassAsioStarted})
    code += letterFor(lamp->colour());
  return code;
}

QStringList latencyCaptions(const TForm1 &form) {
  return {form.lblLatencyInput->text(), form.lblLatencyOutput->text(),
          form.lblLatencyTotal->text(), form.lblBufSize->text()};
}

LogRecorder::LogRecorder(const TForm1 &form) {
  // What the window shows the moment a line appears is what the line was
  // written beside.
  connect(
      form.reLog, &EventLog::lineAppended, this,
      [this, &form](const QString &text, const QColor &colour) {
        // Emitter and recorder live on one thread, so this runs inside the emit, before the window
        // can change anything further. `form` is held by reference and must outlive the recording.
        entries.append({text, colour, lampCode(form), latencyCaptions(form)});
      });
}

FormUnderTest::FormUnderTest(const Scripts &scripts) {
  useDevices(scripts);
  create();
}

FormUnderTest::FormUnderTest(DevicesFrom devices) {
  quorvel::bassasio::setDriverDiscovery(std::move(devices.discovery));
  create();
}

void FormUnderTest::create() {
  // The window reads and writes the user's settings: never the real ones.
  QStandardPaths::setTestModeEnabled(true);
  form_ = std::make_unique<TForm1>();
  form_->show();
  // Only warns, so the test goes on with a window that may not be visible.
  if (!QTest::qWaitForWindowExposed(form_.get()))
    qWarning("the window was not exposed");
}

FormUnderTest::~FormUnderTest() {
  // The window goes first, so its Stop sequence runs before the library and the discovery are
  // reset beneath it.
  destroy();
  // What a test may have left initialised besides the window's own.
  BASS_Free();
  quorvel::bassasio::setDriverDiscovery(
      [] { return quorvel::bassasio::DriverList{}; });
  RmsLeft.store(0);
  RmsRight.store(0);
  MonoInput.store(false);
}

// A test may call this before the destructor does; the second call finds no form and returns.
void FormUnderTest::destroy() {
  if (!form_) return;
  form_->close();
  form_.reset();
}

void clickItem(ListBox *list, int row) {
  // visualItemRect() answers in viewport coordinates, so the click is sent to the viewport.
  const QRect rect = list->visualItemRect(list->item(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

bool logHas(const TForm1 &form, const QString &text, const QColor &colour) {
  const auto lines = shownLines(*form.reLog);
  return std::any_of(lines.begin(), lines.end(), [&](const auto &line) {
    return line.text == text && line.colour == colour;
  });
}

bool startOnFirstChannels(TForm1 &form) {
  form.lstAsioInputs->selectIndex(0);
  form.lstAsioOutputs->selectIndex(0);
  QTest::mouseClick(form.btnStart, Qt::LeftButton);
  return logHas(form, QStringLiteral(". BASS ASIO Started OK."), clLime);
}

}  // namespace gui_test
