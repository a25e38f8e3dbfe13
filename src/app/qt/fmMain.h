// The main window: every control, and the handlers the user triggers, each
// forwarding to the presenter, which decides what the controls show.
#pragma once

#include <QWidget>
#include <memory>

#include "Presenter.h"

class EventLog;
class FormView;
class Lamp;
class LevelBar;
class ListBox;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QtSettingsStore;
class SettingsPanel;
class QualityDialog;
class SweepDialog;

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

  void lstAsioDevicesClick();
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
  // size Start would use, measured off the GUI thread; pressed again while
  // it runs, it cancels.
  void btnMeasureClick();
  // The same over every buffer size the device takes, plotted live in the
  // sweep dialog.
  void btnSweepClick();
  // The quality figures on the same pair, shown in the quality dialog as
  // they are measured.
  void btnQualityClick();
  bool Measuring() const;
  // Runs the device search again, as at start-up, so devices that came or
  // went since (a JACK server started later) are listed.
  void btnRefreshClick();

  // The sweep dialog, made by the first sweep; stays for the next.
  SweepDialog *OpenSweepDialog();
  // The quality dialog, made by the first run; stays for the next.
  QualityDialog *OpenQualityDialog();

  // The controls, named as in the design.
  QPushButton *btnStart = nullptr;
  QPushButton *btnStop = nullptr;
  QPushButton *btnAsioPanel = nullptr;
  QPushButton *btnMeasure = nullptr;
  QPushButton *btnSweep = nullptr;
  QPushButton *btnRefresh = nullptr;
  QPushButton *btnQuality = nullptr;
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
  SweepDialog *sweepDialog = nullptr;
  QualityDialog *qualityDialog = nullptr;

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void CreateControls();
  void NameForReaders();
  void SetTabOrder();
  void ConnectEvents();

  std::unique_ptr<QtSettingsStore> settingsStore;
  std::unique_ptr<FormView> view;
  std::unique_ptr<quorvel::window::Presenter> presenter;
  // Opens the driver settings dialog for BASS_ASIO_ControlPanel.
  std::unique_ptr<SettingsPanel> settingsPanel;
};
