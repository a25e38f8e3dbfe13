// The presenter's view over TForm1's widgets: what the presenter says to
// show lands in the named controls, colours mapped to the design's.
#pragma once

#include "WindowView.h"

class TForm1;

// Keeps no state of its own: each call goes straight to the form, so what was last shown lives in
// the widgets. The show, list and open calls touch widgets directly and belong on the GUI thread.
class FormView : public quorvel::window::WindowView {
 public:
  // The form is borrowed, not owned, and must outlive this view.
  explicit FormView(TForm1 &form) : form_(form) {}

  void addLog(const std::string &text,
              quorvel::window::LogColour colour) override;
  void showLamp(quorvel::window::Lamp lamp,
                quorvel::window::LampState state) override;
  void showList(quorvel::window::ChannelList list,
                const std::vector<std::string> &items, bool enabled) override;
  void renameListItem(quorvel::window::ChannelList list, int row,
                      const std::string &text) override;
  void selectListItem(quorvel::window::ChannelList list, int row) override;
  void showLatencies(const quorvel::window::LatencyTexts &texts) override;
  void showLevels(const quorvel::window::LevelText &left,
                  const quorvel::window::LevelText &right) override;
  void showMeasured(const std::string &text) override;
  void showMeasureControls(
      const quorvel::window::MeasureControls &controls) override;
  void showWaiting(const std::string &text) override;
  void openSweep(const std::string &status) override;
  void showSweepStatus(const std::string &status, bool failure) override;
  void showSweepReport(const quorvel::probe::LatencyReport &report) override;
  void openQuality(const std::string &status) override;
  void showQualityStatus(const std::string &status, int percent,
                         bool failure) override;
  void showQualityReport(const quorvel::probe::QualityReport &report) override;
  // Runs the call later from the event loop of the form's thread, never inside post itself, so
  // another thread may use it to reach the widgets.
  void post(std::function<void()> call) override;
  void *nativeHandle() override;

 private:
  TForm1 &form_;
};
