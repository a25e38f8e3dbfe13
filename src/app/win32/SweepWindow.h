// The sweep dialog: the sweep's plot, redrawn as each size is measured, a
// table of every buffer size measured so far (size, frames as run, measured
// and reported frames), buttons that save the plot as PNG and the figures as
// CSV, and a status line; closing it tells the form, which cancels a sweep
// still running.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "LatencyResults.h"
#include "MeasurementWindow.h"

namespace quorvel::win32 {

class SweepWindow : public MeasurementWindow {
 public:
  SweepWindow(HINSTANCE instance, HWND owner, std::function<void()> closed);

  // Shown (or raised) with `status`; the table of a previous sweep is
  // cleared.
  void open(const std::string &status);
  void showStatus(const std::string &status, bool failure);
  void showReport(const probe::LatencyReport &report);

 private:
  void create();
  void layout() override;
  void paintPlot(const DRAWITEMSTRUCT &item) const override;
  bool clicked(int id) override;
  void save(bool png);

  HWND savePng_ = nullptr, saveCsv_ = nullptr;
  std::optional<probe::LatencyReport> report_;
  std::string decimalPoint_;
};

}  // namespace quorvel::win32
