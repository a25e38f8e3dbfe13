// The form's life: creation, destruction, the log and the wiring of events.
#include "fmMain.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include "AsioRelay.h"
#include "BassASIO.h"
#include "Colours.h"
#include "EventLog.h"
#include "Lamp.h"
#include "ListBox.h"
#include "SettingsPanel.h"
#include "SettingsStore.h"

TForm1::TForm1(QWidget *parent) : QWidget(parent) {
  CreateControls();
  SetTabOrder();
  ConnectEvents();
  Timer1->start();
  FormCreate();
}

TForm1::~TForm1() {
  FormDestroy();
  UnwatchAsioDevice();
}

void TForm1::ConnectEvents() {
  connect(btnStart, &QPushButton::clicked, this, &TForm1::btnStartClick);
  connect(btnStop, &QPushButton::clicked, this, &TForm1::btnStopClick);
  connect(btnAsioPanel, &QPushButton::clicked, this,
          &TForm1::btnAsioPanelClick);
  connect(lstAsioDevices, &ListBox::userClicked, this,
          &TForm1::lstAsioDevicesClick);
  connect(cbInputAsMono, &QCheckBox::toggled, this,
          [](bool checked) { MonoInput.store(checked); });
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  connect(btnMeasure, &QPushButton::clicked, this, &TForm1::btnMeasureClick);
  connect(btnSweep, &QPushButton::clicked, this, &TForm1::btnSweepClick);
}

void TForm1::FormCreate() {
  // The values chosen in an earlier run reach the drivers as they are
  // listed, so before the search below.
  handStoredSettingsToHost();
  settingsPanel = std::make_unique<SettingsPanel>(
      this, [this] { return SelectedDriverType(); });
  SetLamps(clSilver);
  AddLog(QStringLiteral("App starting..."), clSilver);
  WatchAsioDevice();
  SearchAsioDevices();
}

void TForm1::AddLog(const QString &text, const QColor &colour) {
  reLog->appendLine(text, colour);
}

void TForm1::SetLamps(const QColor &colour) {
  shBass->setColour(colour);
  shBassAsio->setColour(colour);
  shBassAsioStarted->setColour(colour);
}

QByteArray TForm1::SelectedDriverType() const {
  const int index = lstAsioDevices->selectedIndex();
  BASS_ASIO_DEVICEINFO info;
  if (index < 0 || !BASS_ASIO_GetDeviceInfo(DWORD(index), &info) ||
      !info.driver)
    return {};
  return QByteArray(info.driver);
}

void TForm1::btnAsioPanelClick() {
  EndMeasurement();
  BASS_ASIO_ControlPanel();
  // What was changed there may rename the channels (the rate, say).
  RenameAsioChannels();
}
