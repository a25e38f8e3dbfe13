// The quality dialog: a plot of the frequency response or of the THD
// tone's spectrum (two radio buttons switch), the table of figures (figure,
// value, unit, band, limit, result), then the stage and the share of the
// run done (a progress bar, 0 to 100); closing it tells the form, which
// cancels a run still going.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "MeasurementWindow.h"
#include "Plot.h"
#include "QualityResults.h"

namespace quorvel::win32 {

class QualityWindow : public MeasurementWindow {
 public:
  QualityWindow(HINSTANCE instance, HWND owner, std::function<void()> closed);

  // Shown (or raised) with `status`, emptied of a previous run's figures.
  void open(const std::string &status);
  void showStatus(const std::string &status, int percent, bool failure);
  void showReport(const probe::QualityReport &report);

 private:
  void create();
  void layout() override;
  void paintPlot(const DRAWITEMSTRUCT &item) const override;
  bool clicked(int id) override;
  void choose(bool spectrum);

  HWND progress_ = nullptr;
  HWND response_ = nullptr, spectrum_ = nullptr;
  std::optional<plot::Plot> responsePlot_, spectrumPlot_;
  bool showSpectrum_ = false;
};

}  // namespace quorvel::win32
