// A view that shows nothing: it writes down every call the presenter makes,
// as a line of text, and runs posted calls only when the test pumps them.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SettingsStore.h"
#include "WindowView.h"

namespace window_test {

using namespace quorvel::window;

class ScriptedView : public WindowView {
 public:
  // Every call, in order: "log lime . BASS Init OK.", "lamp bass on", ...
  std::vector<std::string> calls;
  std::vector<std::string> lists[3];
  bool enabled[3] = {true, true, true};
  int selected[3] = {-1, -1, -1};
  std::string lamps = "???";  // b, a, s: o(ff), l(ime: on), r(ed: failed)
  LatencyTexts latencies;
  std::string measured;
  MeasureControls controls{"Measure", "", true};
  quorvel::probe::LatencyReport sweepReport;
  int sweepsOpened = 0;
  int qualityOpened = 0;
  // The quality dialog's last status, its percent and the report it got.
  std::string qualityStatus;
  int qualityPercent = -1;
  bool qualityFailed = false;
  std::optional<quorvel::probe::QualityReport> qualityReport;

  // The log lines since call `from`, colour first.
  std::vector<std::string> logSince(std::size_t from) const;

  void addLog(const std::string &text, LogColour colour) override;
  void showLamp(Lamp lamp, LampState state) override;
  void showList(ChannelList list, const std::vector<std::string> &items,
                bool enabled) override;
  void renameListItem(ChannelList list, int row,
                      const std::string &text) override;
  void selectListItem(ChannelList list, int row) override;
  void showLatencies(const LatencyTexts &texts) override;
  void showLevels(const LevelText &left, const LevelText &right) override;
  void showMeasured(const std::string &text) override;
  void showMeasureControls(const MeasureControls &controls) override;
  void showWaiting(const std::string &text) override;
  void openSweep(const std::string &status) override;
  void showSweepStatus(const std::string &status, bool failure) override;
  void showSweepReport(const quorvel::probe::LatencyReport &report) override;
  void openQuality(const std::string &status) override;
  void showQualityStatus(const std::string &status, int percent,
                         bool failure) override;
  void showQualityReport(const quorvel::probe::QualityReport &report) override;
  void post(std::function<void()> call) override;
  void *nativeHandle() override { return this; }

  // Runs what was posted, as the window's event loop would, until `done`
  // holds or the deadline passes; whether it held.
  bool pumpUntil(const std::function<bool()> &done,
                 std::chrono::milliseconds deadline);
  // Runs what has been posted so far.
  void pump();

 private:
  std::mutex postedLock_;
  std::deque<std::function<void()>> posted_;
};

// Settings kept in memory.
class MemoryStore : public SettingsStore {
 public:
  std::vector<StoredSetting> stored;
  std::vector<StoredSetting> load() const override { return stored; }
  void save(const StoredSetting &setting) override {
    stored.push_back(setting);
  }
};

}  // namespace window_test
