// The settings panel the ASIO host opens for BASS_ASIO_ControlPanel where a
// driver has none of its own (the virtual device): a modal window built
// from the current device's settings list, a row per setting (a list of
// choices, a number or text field, or a read-only figure). OK applies what
// changed and stores it per driver type for the next run.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "SettingsStore.h"

namespace quorvel::win32 {

class DriverSettingsDialog {
 public:
  // Names the current device's driver type, under which values are stored.
  using DriverTypeSource = std::function<std::string()>;

  // Presents the host's panels from now until destroyed.
  DriverSettingsDialog(HWND owner, window::SettingsStore &store,
                       DriverTypeSource driverType);
  ~DriverSettingsDialog();
  DriverSettingsDialog(const DriverSettingsDialog &) = delete;
  DriverSettingsDialog &operator=(const DriverSettingsDialog &) = delete;

 private:
  struct Row {
    std::string id;
    unsigned kind = 0;
    std::string value;  // as read
    HWND editor = nullptr;
  };

  static BOOL present(const char *title, void *user);
  void run(const std::string &title);
  void build(HWND window);
  void apply();
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam,
                                     LPARAM lParam);

  HWND owner_;
  window::SettingsStore &store_;
  DriverTypeSource driverType_;
  std::vector<Row> rows_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  bool done_ = false;
};

}  // namespace quorvel::win32
