// The form's life, the log and the wiring of events to the presenter.
#include "fmMain.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include "EventLog.h"
#include "FormView.h"
#include "ListBox.h"
#include "NumberFormat.h"
#include "QtSettingsStore.h"
#include "QualityDialog.h"
#include "SettingsPanel.h"
#include "SweepDialog.h"

// The presenter is given the view and the settings store, so both are built before it; their
// declaration order in the header settles this, not the order written here. The controls do not
// exist yet at that point and their pointers are still null, so work on them has to wait for the
// body. There, tab order and connections need the controls, and FormCreate comes last, when the
// presenter's changes to the controls already reach the connected handlers.
TForm1::TForm1(QWidget *parent)
    : QWidget(parent),
      settingsStore(std::make_unique<QtSettingsStore>()),
      view(std::make_unique<FormView>(*this)),
      presenter(std::make_unique<quorvel::window::Presenter>(
          *view, *settingsStore, userDecimalPoint().toStdString())) {
  CreateControls();
  SetTabOrder();
  ConnectEvents();
  Timer1->start();
  FormCreate();
}

// The child controls are deleted by the QWidget base after this body, so the presenter can still
// use them while closing.
TForm1::~TForm1() {
  FormDestroy();
  // Stops listening to the host before the view goes.
  presenter.reset();
}

void TForm1::ConnectEvents() {
  connect(btnStart, &QPushButton::clicked, this, &TForm1::btnStartClick);
  connect(btnStop, &QPushButton::clicked, this, &TForm1::btnStopClick);
  connect(btnAsioPanel, &QPushButton::clicked, this,
          &TForm1::btnAsioPanelClick);
  connect(lstAsioDevices, &ListBox::userClicked, this,
          &TForm1::lstAsioDevicesClick);
  // The channel lists report through selectionMoved, so a selection made by code reaches the
  // presenter too, with -1 when it is cleared. The device list above uses userClicked instead:
  // selecting a device from code does not by itself run its click handler.
  connect(lstAsioInputs, &ListBox::selectionMoved, this,
          [this](int row) { presenter->inputSelected(row); });
  connect(lstAsioOutputs, &ListBox::selectionMoved, this,
          [this](int row) { presenter->outputSelected(row); });
  // toggled also fires when code changes the box, which clicked would not.
  connect(cbInputAsMono, &QCheckBox::toggled, this,
          [this](bool checked) { presenter->monoChanged(checked); });
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  connect(btnMeasure, &QPushButton::clicked, this, &TForm1::btnMeasureClick);
  connect(btnSweep, &QPushButton::clicked, this, &TForm1::btnSweepClick);
  connect(btnRefresh, &QPushButton::clicked, this, &TForm1::btnRefreshClick);
  connect(btnQuality, &QPushButton::clicked, this, &TForm1::btnQualityClick);
}

// The settings panel is made before the presenter's start-up work, so it is there if that work
// needs it. Its callback asks the presenter for the driver type when called, not now, and so gets
// the current selection.
void TForm1::FormCreate() {
  settingsPanel = std::make_unique<SettingsPanel>(this, [this] {
    return QByteArray::fromStdString(presenter->selectedDriverType());
  });
  presenter->formCreate();
}

void TForm1::FormDestroy() { presenter->closing(); }

void TForm1::AddLog(const QString &text, const QColor &colour) {
  reLog->appendLine(text, colour);
}

void TForm1::lstAsioDevicesClick() {
  presenter->deviceClicked(lstAsioDevices->selectedIndex());
}
void TForm1::btnStartClick() { presenter->startClicked(); }
void TForm1::btnStopClick() { presenter->stopClicked(); }
void TForm1::btnAsioPanelClick() { presenter->panelClicked(); }
bool TForm1::ReportAsioLatency(double &inputMs, double &outputMs,
                               double &totalMs, int &bufferPref) {
  return presenter->reportAsioLatency(inputMs, outputMs, totalMs, bufferPref);
}
void TForm1::Timer1Timer() { presenter->timerTick(); }
void TForm1::btnMeasureClick() { presenter->measureClicked(); }
void TForm1::btnSweepClick() { presenter->sweepClicked(); }
void TForm1::btnRefreshClick() { presenter->refreshClicked(); }
void TForm1::btnQualityClick() { presenter->qualityClicked(); }
bool TForm1::Measuring() const { return presenter->measuring(); }

// Made on first use and owned by the form as its parent. The connection sits inside the test, so
// reopening the dialog does not add a second one and sweepClosed runs once per closing.
SweepDialog *TForm1::OpenSweepDialog() {
  if (!sweepDialog) {
    sweepDialog = new SweepDialog(this);
    // Closing the dialog mid-sweep cancels it.
    connect(sweepDialog, &QDialog::finished, this,
            [this] { presenter->sweepClosed(); });
  }
  return sweepDialog;
}

QualityDialog *TForm1::OpenQualityDialog() {
  if (!qualityDialog) {
    qualityDialog = new QualityDialog(this);
    // Closing the dialog mid-run cancels it.
    connect(qualityDialog, &QDialog::finished, this,
            [this] { presenter->qualityClosed(); });
  }
  return qualityDialog;
}
