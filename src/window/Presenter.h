// The window's behaviour without a toolkit: the state of the lists, lamps,
// figures and measurement, every log line in its colour and order, and the
// calls into the stream library and the ASIO host they stand for. A
// front-end forwards each user event (its FormCreate, btnStartClick, ...)
// to the command of the same meaning here, and shows what the view is told.
// Every command runs on the view's thread.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BassASIO.h"
#include "Figures.h"
#include "QualityProgram.h"
#include "SettingsStore.h"
#include "WindowView.h"

// Levels in dB as last shown; the view's thread only.
extern float DbLeft;
extern float DbRight;

namespace quorvel::probe {
struct LatencyReport;
struct RoundTripOutcome;
struct QualityOutcome;
}  // namespace quorvel::probe

namespace quorvel::window {

class DeviceOpening;
class MeasurementJob;
class QualityJob;
struct OpenResult;

class Presenter {
 public:
  // `decimalPoint` is the user's decimal separator ("." or ","), with
  // which every figure is shown. The view and the store outlive the
  // presenter.
  Presenter(WindowView &view, SettingsStore &settings,
            std::string decimalPoint);
  // Ends a measurement and stops listening to the host; run closing()
  // before, while the view's controls still exist.
  ~Presenter();
  Presenter(const Presenter &) = delete;
  Presenter &operator=(const Presenter &) = delete;

  // The lamps silver, "App starting...", then the device search.
  void formCreate();
  void startClicked();
  void stopClicked();
  // The user selected a device in the list (mouse or keyboard).
  void deviceClicked(int index);
  // The selection of a channel list changed, by the user or from code.
  void inputSelected(int index);
  void outputSelected(int index);
  void monoChanged(bool checked);
  void panelClicked();
  // Measures the round trip from the selected output to the selected
  // input at the size Start would use, off the view's thread; pressed
  // again while it runs, it cancels. A relay running is stopped first.
  void measureClicked();
  // The same over every buffer size the device takes, shown in the sweep
  // dialog as it goes.
  void sweepClicked();
  // The sweep dialog was closed: a sweep still running is cancelled.
  void sweepClosed();
  // Measures the quality figures (response, distortion, noise, IMD) from
  // the selected output to the selected input, off the view's thread,
  // shown in the quality dialog as it goes. A relay running is stopped
  // first; refused while another measurement runs.
  void qualityClicked();
  // The quality dialog was closed: a run still going is cancelled.
  void qualityClosed();
  // Which figures Quality... measures; every one unless set.
  void setQualitySelection(const probe::QualitySelection &selection) {
    qualitySelection_ = selection;
  }
  // Runs the device search again, with its log lines: a server started
  // since, or gone, shows in the lists.
  void refreshClicked();
  void timerTick();
  // The window closes: a measurement ended, then the Stop sequence.
  void closing();

  // A round trip, a sweep or the quality figures being measured.
  bool measuring() const;
  // Latencies of the started device in ms and its preferred buffer size,
  // with the report's log lines; false (nothing written) when the rate
  // cannot be read. bufferPref stays unwritten when the driver information
  // cannot be read.
  bool reportAsioLatency(double &inputMs, double &outputMs, double &totalMs,
                         int &bufferPref);
  // The driver type of the selected device ("virtual", "jack", ...), which
  // is the one initialised whenever one is; empty without one.
  std::string selectedDriverType() const;
  // The store the drivers' settings are kept in.
  SettingsStore &settings() { return settings_; }

 private:
  struct ListState {
    std::vector<std::string> items;
    bool enabled = true;
    int selected = -1;
    // The selected item's text, `whenNone` without one.
    std::string selectedText(const std::string &whenNone) const;
  };
  // What the latency labels were last made from, to tell a real change.
  struct LatencyFigures {
    double rate = 0;
    DWORD input = 0, output = 0;
    BOOL infoRead = BASS_ASIO_FALSE;
    DWORD bufmin = 0, bufmax = 0, bufpref = 0, bufgran = 0;
    bool operator==(const LatencyFigures &) const = default;
  };

  void addLog(const std::string &text, LogColour colour);
  void setLamp(Lamp lamp, LampState state);
  void setLamps(LampState state);
  ListState &list(ChannelList which);
  void showList(ChannelList which, std::vector<std::string> items,
                bool enabled);
  void selectItem(ChannelList which, int row);

  // Opening a device, off the view's thread. A command that comes while
  // an open is under way waits for it, in order (true: it will run then);
  // `then` runs once the device is open or has failed to.
  bool deferWhileOpening(std::function<void()> command);
  void openDevice(int device, std::function<void(const OpenResult &)> then);
  void openingEnded();

  // Discovery.
  void searchAsioDevices();
  void listAsioChannels();
  // The names of the listed channels as the initialised device gives them
  // now (a rate change renames the virtual device's tones), keeping the
  // user's selection.
  void renameAsioChannels();

  // The stages of Start. Each logs its own lines; false ends Start.
  bool checkSelection(const char *role, const char *indexName, int index,
                      const std::string &text);
  bool initStreamLibrary();
  // `then(true)` once the device is open, `then(false)` when it failed.
  void initDevice(int device, std::function<void(bool)> then);
  void createRelayStream();
  void bindChannels(int input, int output);
  bool startDevice();
  // Anything Start brought up (a lamp not silver) goes, with the Stop
  // sequence's lines.
  void stopRelayIfBroughtUp();
  void showLatency();
  // showLatency again only if the figures differ from those it showed:
  // news of a change merely scheduled for the next Start changes none.
  void showChangedLatency();
  static LatencyFigures readLatencyFigures();

  // The two levels, when they changed since last shown.
  void showLevels();

  // The device's own news (BASS_ASIO_NOTIFY_*), on the view's thread: a
  // device that stopped by itself turns the Started lamp red and logs one
  // red line; a new buffer size shows the new latency figures.
  void watchAsioDevice();
  void deviceNotified(DWORD notify);

  // The stages of a measurement.
  void startMeasurement(bool sweep);
  void measurementStarting(int frames, std::size_t index, std::size_t count);
  void sizesMeasured(const probe::LatencyReport &report);
  void measurementFinished(const probe::RoundTripOutcome &outcome);
  bool measuringQuality() const;
  void qualityStage(const std::string &stage);
  void qualityPlayed(int percent);
  void qualityFinished(const probe::QualityOutcome &outcome);
  // Cancels a measurement still running and waits for it, logging its end,
  // so the device is free again: whatever else uses the device calls it
  // first (Start, Stop, a device selection, the panel, closing).
  void endMeasurement();
  // Discovery keeps the selected device initialised; a measurement opened
  // and freed it on its own.
  void reopenSelectedDevice();

  WindowView &view_;
  SettingsStore &settings_;
  Figures figures_;
  ListState lists_[3];
  LampState lamps_[3] = {LampState::off, LampState::off, LampState::off};
  bool mono_ = false;
  LatencyFigures shownFigures_;
  // The levels the display shows; none before the first tick.
  float shownDbLeft_ = std::numeric_limits<float>::quiet_NaN();
  float shownDbRight_ = std::numeric_limits<float>::quiet_NaN();

  std::unique_ptr<DeviceOpening> opening_;
  std::deque<std::function<void()>> deferred_;
  bool waitingShown_ = false;

  std::unique_ptr<MeasurementJob> measureJob_;
  bool measuringSweep_ = false;
  std::size_t sizesLogged_ = 0;
  std::unique_ptr<QualityJob> qualityJob_;
  probe::QualitySelection qualitySelection_;
  int qualityRoundTrips_ = 0;
  std::string qualityStatus_;  // the stage, as the dialog shows it
  bool watching_ = false;
  // Posted calls hold this, not the presenter: once the presenter is gone
  // they find it empty and do nothing.
  std::shared_ptr<Presenter *> self_;
};

}  // namespace quorvel::window
