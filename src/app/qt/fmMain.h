// The main window: every control, the handlers the user triggers and the
// event log. State shared with the audio callback lives in AsioRelay.h.
#pragma once

#include <QWidget>
#include <cstddef>
#include <limits>
#include <memory>

#include "BassASIO.h"

class EventLog;
class Lamp;
class LevelBar;
class ListBox;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class RoundTripJob;
class SettingsPanel;
class SweepDialog;
namespace quorvel::probe {
struct LatencyReport;
struct RoundTripOutcome;
}  // namespace quorvel::probe

// Levels in dB as last shown; GUI thread only.
extern float DbLeft;
extern float DbRight;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget *parent = nullptr);
  // Runs FormDestroy while every control still exists.
  ~TForm1() override;

  void FormCreate();
  void FormDestroy();

  // Appends one line to the log in `colour` and scrolls to it.
  void AddLog(const QString &text, const QColor &colour);

  void SearchAsioDevices();
  void lstAsioDevicesClick();
  void ListAsioChannels();
  // The names of the listed channels as the initialised device gives them
  // now (a rate change renames the virtual device's tones), keeping the
  // user's selection.
  void RenameAsioChannels();

  void btnStartClick();
  void btnStopClick();
  void btnAsioPanelClick();
  // Latencies of the started device in ms and its preferred buffer size;
  // false (nothing written) when the rate cannot be read. bufferPref stays
  // unwritten when the driver information cannot be read.
  bool ReportAsioLatency(double &inputMs, double &outputMs, double &totalMs,
                         int &bufferPref);

  void Timer1Timer();

  // The round trip from the selected output to the selected input, at the
  // size Start would use, measured by the session quorvel-probe runs, on a
  // thread of its own; pressed again while it runs, it cancels. A relay
  // running is stopped first, with the Stop sequence.
  void btnMeasureClick();
  // The same over every buffer size the device takes, plotted live in the
  // sweep dialog.
  void btnSweepClick();
  bool Measuring() const;
  // Runs the device search again, as at start-up, so devices that came or
  // went since (a JACK server started later) are listed.
  void btnRefreshClick();
  // Cancels a measurement still running and waits for it, logging its end,
  // so the device is free again: whatever else uses the device calls it
  // first (Start, Stop, a device selection, the panel, closing the window).
  void EndMeasurement();

  // Answers the device's own news (BASS_ASIO_NOTIFY_*) on the GUI thread: a
  // device that stopped by itself turns the Started lamp red and logs one
  // red line; a new buffer size shows the new latency figures.
  void AsioDeviceNotified(DWORD notify);

  // The controls, named as in the design.
  QPushButton *btnStart = nullptr;
  QPushButton *btnStop = nullptr;
  QPushButton *btnAsioPanel = nullptr;
  QPushButton *btnMeasure = nullptr;
  QPushButton *btnSweep = nullptr;
  QPushButton *btnRefresh = nullptr;
  Lamp *shBass = nullptr;
  Lamp *shBassAsio = nullptr;
  Lamp *shBassAsioStarted = nullptr;
  QCheckBox *cbInputAsMono = nullptr;
  QLabel *lblLatencyInput = nullptr;
  QLabel *lblLatencyOutput = nullptr;
  QLabel *lblLatencyTotal = nullptr;
  QLabel *lblBufSize = nullptr;
  QLabel *lblMeasured = nullptr;
  LevelBar *pbLevelLeft = nullptr;
  LevelBar *pbLevelRight = nullptr;
  QLabel *lblLevelLeft = nullptr;
  QLabel *lblLevelRight = nullptr;
  ListBox *lstAsioDevices = nullptr;
  ListBox *lstAsioInputs = nullptr;
  ListBox *lstAsioOutputs = nullptr;
  EventLog *reLog = nullptr;
  QTimer *Timer1 = nullptr;
  QLabel *Label1 = nullptr;
  QLabel *Label2 = nullptr;
  QLabel *Label3 = nullptr;
  QLabel *Label4 = nullptr;
  QLabel *Label5 = nullptr;
  QLabel *Label6 = nullptr;
  QLabel *Label7 = nullptr;
  QLabel *Label8 = nullptr;
  QLabel *Label9 = nullptr;
  QLabel *Label10 = nullptr;
  QLabel *Label11 = nullptr;
  QLabel *Label12 = nullptr;
  QLabel *Label13 = nullptr;
  // Created by the first sweep; stays for the next.
  SweepDialog *sweepDialog = nullptr;

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  // The levels the display shows; none before the first tick.
  float shownDbLeft_ = std::numeric_limits<float>::quiet_NaN();
  float shownDbRight_ = std::numeric_limits<float>::quiet_NaN();

  void CreateControls();
  void NameForReaders();
  void SetTabOrder();
  void ConnectEvents();
  void SetLamps(const QColor &colour);
  void WatchAsioDevice();
  void UnwatchAsioDevice();
  // The driver type of the device selected in the list, which is the one
  // initialised whenever one is.
  QByteArray SelectedDriverType() const;

  // The stages of btnStartClick. Each logs its own lines; false ends Start.
  bool CheckSelection(const char *role, const char *indexName, int index,
                      const QString &text);
  bool InitStreamLibrary();
  bool InitDevice(int device);
  void CreateRelayStream();
  void BindChannels(int input, int output);
  bool StartDevice();
  void ShowLatency();
  // ShowLatency again only if the figures differ from those it showed:
  // news of a change merely scheduled for the next Start changes none.
  void ShowChangedLatency();

  // What ShowLatency read from the device, to tell a real change.
  struct LatencyFigures {
    double rate = 0;
    DWORD input = 0, output = 0;
    BOOL infoRead = BASS_ASIO_FALSE;
    DWORD bufmin = 0, bufmax = 0, bufpref = 0, bufgran = 0;
    bool operator==(const LatencyFigures &) const = default;
  };
  static LatencyFigures ReadLatencyFigures();
  LatencyFigures shownFigures;

  // The stages of a measurement.
  void StartMeasurement(bool sweep);
  void MeasurementStarting(int frames, int index, int count);
  void SizesMeasured(const quorvel::probe::LatencyReport &report);
  void MeasurementFinished(const quorvel::probe::RoundTripOutcome &outcome);
  // Discovery keeps the selected device initialised; a measurement opened
  // and freed it on its own.
  void ReopenSelectedDevice();

  RoundTripJob *measureJob = nullptr;
  bool measuringSweep = false;
  std::size_t sizesLogged = 0;

  // Opens the driver settings dialog for BASS_ASIO_ControlPanel.
  std::unique_ptr<SettingsPanel> settingsPanel;
};
