// The quality dialog: the stage and the share of the run done (a progress
// bar, 0 to 100), then the table of figures (figure, value, unit, band,
// limit, result); closing it tells the form, which cancels a run still
// going.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "QualityResults.h"

namespace quorvel::win32 {

class QualityWindow {
 public:
  QualityWindow(HINSTANCE instance, HWND owner, std::function<void()> closed);
  ~QualityWindow();
  QualityWindow(const QualityWindow &) = delete;
  QualityWindow &operator=(const QualityWindow &) = delete;

  // Shown (or raised) with `status`, emptied of a previous run's figures.
  void open(const std::string &status);
  void showStatus(const std::string &status, int percent, bool failure);
  void showReport(const probe::QualityReport &report);

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam,
                                     LPARAM lParam);
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void create();
  void layout();

  HINSTANCE instance_;
  HWND owner_;
  std::function<void()> closed_;
  HWND window_ = nullptr;
  HWND status_ = nullptr;
  HWND progress_ = nullptr;
  HWND table_ = nullptr;
  HFONT font_ = nullptr;
  bool failure_ = false;
};

}  // namespace quorvel::win32
