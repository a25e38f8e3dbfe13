/*
 * Turns the presenter's plain strings, enums and structs into calls on the form's widgets. The
 * small helpers at the top convert text and pick the colour, lamp or list for an enum value, and
 * the methods apply the result at once. The two dialogs are driven in steps: an open call has the
 * form supply the dialog and starts it, and later status and report calls reach it only while the
 * form holds one. post is the exception to these direct calls, queueing work for the form's event
 * loop.
 */
#include "FormView.h"

#include <QLabel>
#include <QMetaObject>
#include <QPushButton>

#include "Colours.h"
#include "EventLog.h"
#include "Lamp.h"
#include "LevelBar.h"
#include "ListBox.h"
#include "QualityDialog.h"
#include "SweepDialog.h"
#include "fmMain.h"

namespace window = quorvel::window;
using window::ChannelList;
using window::LampState;
using window::LogColour;

namespace {

// fromStdString reads the bytes as UTF-8.
QString qt(const std::string &text) { return QString::fromStdString(text); }

// Silver leaves the switch for the shared return, so a value outside the enumerators gets a colour
// too. The other mappings below follow the same pattern, falling back to silver, the BASS lamp and
// the device list.
QColor colourOf(LogColour colour) {
  switch (colour) {
    case LogColour::lime:
      return clLime;
    case LogColour::red:
      return clRed;
    case LogColour::yellow:
      return clYellow;
    case LogColour::silver:
      break;
  }
  return clSilver;
}

QColor colourOf(LampState state) {
  switch (state) {
    case LampState::on:
      return clLime;
    case LampState::failed:
      return clRed;
    case LampState::off:
      break;
  }
  return clSilver;
}

Lamp *lampOf(TForm1 &form, window::Lamp lamp) {
  switch (lamp) {
    case window::Lamp::bassAsio:
      return form.shBassAsio;
    case window::Lamp::bassAsioStarted:
      return form.shBassAsioStarted;
    case window::Lamp::bass:
      break;
  }
  return form.shBass;
}

ListBox *listOf(TForm1 &form, ChannelList list) {
  switch (list) {
    case ChannelList::inputs:
      return form.lstAsioInputs;
    case ChannelList::outputs:
      return form.lstAsioOutputs;
    case ChannelList::devices:
      break;
  }
  return form.lstAsioDevices;
}

}  // namespace

void FormView::addLog(const std::string &text, LogColour colour) {
  form_.AddLog(qt(text), colourOf(colour));
}

void FormView::showLamp(window::Lamp lamp, LampState state) {
  lampOf(form_, lamp)->setColour(colourOf(state));
}

// Clearing emits selectionMoved(-1) even if the list was empty, while adding items emits nothing,
// so a refill leaves no row selected until selectListItem or the user picks one.
void FormView::showList(ChannelList list, const std::vector<std::string> &items,
                        bool enabled) {
  ListBox *box = listOf(form_, list);
  box->clearItems();
  for (const std::string &item : items) box->addItemText(qt(item));
  box->setEnabled(enabled);
}

// A row that doesn't exist is ignored by the list.
void FormView::renameListItem(ChannelList list, int row,
                              const std::string &text) {
  listOf(form_, list)->setItemText(row, qt(text));
}

// Emits selectionMoved but not userClicked, so a selection made by the program isn't taken for the
// user's pick.
void FormView::selectListItem(ChannelList list, int row) {
  listOf(form_, list)->selectIndex(row);
}

void FormView::showLatencies(const window::LatencyTexts &texts) {
  form_.lblLatencyInput->setText(qt(texts.input));
  form_.lblLatencyOutput->setText(qt(texts.output));
  form_.lblLatencyTotal->setText(qt(texts.total));
  form_.lblBufSize->setText(qt(texts.bufferSize));
}

void FormView::showLevels(const window::LevelText &left,
                          const window::LevelText &right) {
  form_.lblLevelLeft->setText(qt(left.caption));
  form_.lblLevelRight->setText(qt(right.caption));
  // Positions go in unclamped: at 120 the bar draws full and still remembers 120.
  form_.pbLevelLeft->setPosition(left.position);
  form_.pbLevelRight->setPosition(right.position);
}

void FormView::showMeasured(const std::string &text) {
  form_.lblMeasured->setText(qt(text));
}

void FormView::showMeasureControls(const window::MeasureControls &controls) {
  form_.btnMeasure->setText(qt(controls.measureCaption));
  form_.btnMeasure->setToolTip(qt(controls.measureTip));
  form_.btnSweep->setEnabled(controls.sweepEnabled);
  form_.btnQuality->setEnabled(controls.qualityEnabled);
}

void FormView::showWaiting(const std::string &text) {
  // The title bar is outside the design's controls, and in sight.
  form_.setWindowTitle(text.empty() ? QStringLiteral("Quorvel")
                                    : QStringLiteral("Quorvel - ") + qt(text));
}

void FormView::openSweep(const std::string &status) {
  SweepDialog *dialog = form_.OpenSweepDialog();
  // begin comes before show, so the dialog has been given its status when it appears; raise brings
  // forward one that was already open behind another window.
  dialog->begin(qt(status));
  dialog->show();
  dialog->raise();
}

void FormView::showSweepStatus(const std::string &status, bool failure) {
  // With no dialog the status is dropped.
  if (form_.sweepDialog) form_.sweepDialog->showStatus(qt(status), failure);
}

void FormView::showSweepReport(const quorvel::probe::LatencyReport &report) {
  if (form_.sweepDialog) form_.sweepDialog->showReport(report);
}

void FormView::openQuality(const std::string &status) {
  QualityDialog *dialog = form_.OpenQualityDialog();
  dialog->begin(qt(status));
  dialog->show();
  dialog->raise();
}

void FormView::showQualityStatus(const std::string &status, int percent,
                                 bool failure) {
  if (form_.qualityDialog)
    form_.qualityDialog->showStatus(qt(status), percent, failure);
}

void FormView::showQualityReport(const quorvel::probe::QualityReport &report) {
  if (form_.qualityDialog) form_.qualityDialog->showReport(report);
}

void FormView::post(std::function<void()> call) {
  // Dropped by Qt if the form is gone by the time the event is handled.
  QMetaObject::invokeMethod(&form_, std::move(call), Qt::QueuedConnection);
}

// winId creates the native window if there isn't one yet.
void *FormView::nativeHandle() {
  return reinterpret_cast<void *>(form_.winId());
}
