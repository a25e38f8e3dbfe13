// What the presenter asks of a window: show a log line, a lamp, a list, a
// figure, the state of a measurement; run something later on the window's
// own thread. A front-end (the Qt window, the native Win32 one, a test's
// scripted view) implements it with its own controls. Text is UTF-8; every
// word and number in it comes from the presenter, ready to show.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "LatencyResults.h"
#include "QualityResults.h"

namespace quorvel::window {

// The log's colours, as named in the design: silver a step about to be
// taken, lime success, red failure, yellow a measured figure.
enum class LogColour { silver, lime, red, yellow };

// The three status lamps and their states (silver, lime, red).
enum class Lamp { bass, bassAsio, bassAsioStarted };
enum class LampState { off, on, failed };

enum class ChannelList { devices, inputs, outputs };

// The latency labels' texts: "12.000 ms" and the preferred buffer size.
struct LatencyTexts {
  std::string input, output, total, bufferSize;
};

// One side of the level display: the "-20.0 dB" caption and the bar's
// position, unclamped (0 empty at -60 dB, 100 full at 0 dB); the bar draws
// it clamped.
struct LevelText {
  std::string caption;
  int position = 0;
};

// The Measure and Sweep... controls as a measurement's state leaves them.
struct MeasureControls {
  std::string measureCaption;
  std::string measureTip;  // empty: none
  bool sweepEnabled = true;
  bool qualityEnabled = true;  // the Quality... control
};

class WindowView {
 public:
  virtual ~WindowView() = default;

  // One line at the end of the log, scrolled to.
  virtual void addLog(const std::string &text, LogColour colour) = 0;
  virtual void showLamp(Lamp lamp, LampState state) = 0;
  // A list's items, replacing what it showed, none selected. A disabled
  // list shows a notice in place of items and takes no selection.
  virtual void showList(ChannelList list, const std::vector<std::string> &items,
                        bool enabled) = 0;
  // Keeps the items and the selection; only the text of `row` changes.
  virtual void renameListItem(ChannelList list, int row,
                              const std::string &text) = 0;
  // Selects `row` from code: no click follows.
  virtual void selectListItem(ChannelList list, int row) = 0;
  virtual void showLatencies(const LatencyTexts &texts) = 0;
  virtual void showLevels(const LevelText &left, const LevelText &right) = 0;
  // The "Measured :" figure.
  virtual void showMeasured(const std::string &text) = 0;
  virtual void showMeasureControls(const MeasureControls &controls) = 0;
  // What the window waits for while a device is being opened off its
  // thread ("Opening ..."), shown outside the specified controls; empty
  // when nothing is awaited.
  virtual void showWaiting(const std::string &text) = 0;

  // The sweep dialog: opened (or raised) at a sweep's start with `status`
  // below its plot; a new status line; every size measured so far.
  virtual void openSweep(const std::string &status) = 0;
  virtual void showSweepStatus(const std::string &status, bool failure) = 0;
  virtual void showSweepReport(const probe::LatencyReport &report) = 0;

  // The quality dialog: opened (or raised) at a run's start, emptied, with
  // `status` by its progress bar; then the stage and the share of the run
  // done (0 to 100), `failure` when the run ended without figures; then
  // the figures, once, when it measured them.
  virtual void openQuality(const std::string &status) = 0;
  virtual void showQualityStatus(const std::string &status, int percent,
                                 bool failure) = 0;
  virtual void showQualityReport(const probe::QualityReport &report) = 0;

  // Runs `call` on the window's thread once the current command returns;
  // safe from any thread. Dropped when the view is gone by then.
  virtual void post(std::function<void()> call) = 0;
  // The native handle the stream library's initialisation receives.
  virtual void *nativeHandle() = 0;
};

}  // namespace quorvel::window
