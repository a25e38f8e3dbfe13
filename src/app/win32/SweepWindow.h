// The sweep dialog: a status line and a table of every buffer size measured
// so far (size, frames as run, measured and reported frames); closing it
// tells the form, which cancels a sweep still running.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "LatencyResults.h"

namespace quorvel::win32 {

class SweepWindow {
 public:
  SweepWindow(HINSTANCE instance, HWND owner, std::function<void()> closed);
  ~SweepWindow();
  SweepWindow(const SweepWindow &) = delete;
  SweepWindow &operator=(const SweepWindow &) = delete;

  // Shown (or raised) with `status`; the table of a previous sweep is
  // cleared.
  void open(const std::string &status);
  void showStatus(const std::string &status, bool failure);
  void showReport(const probe::LatencyReport &report);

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
  HWND table_ = nullptr;
  HFONT font_ = nullptr;
  bool failure_ = false;
  std::string decimalPoint_;
};

}  // namespace quorvel::win32
