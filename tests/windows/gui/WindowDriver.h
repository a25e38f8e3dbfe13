// Drives a running Quorvel.exe from another process, as a user or a screen
// reader would reach it: the form found by its class and caption, its
// controls by their ids, read and pressed by window messages, and its
// pixels read from the screen.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace wingui {

using namespace std::chrono_literals;

// Polls `ready` every few milliseconds until it holds or `deadline` passes.
bool waitFor(const std::function<bool()> &ready,
             std::chrono::milliseconds deadline = 10s);

// Any window's client area as the screen shows it, rows top down.
struct ScreenPixels {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};
ScreenPixels screenPixels(HWND window);
// The same as a 24-bit PNG.
bool savePng(HWND window, const std::wstring &path);

// What a screen reader hears of a control through MSAA: its client
// object's name, value, role and state, asked across the process boundary.
struct AccessibleFacts {
  HRESULT found = E_FAIL;  // of AccessibleObjectFromWindow
  std::wstring name, value;
  long role = 0, state = 0;
};

class QuorvelWindow {
 public:
  // Starts `exe` and waits for its form to show; form() is null if it did
  // not within the deadline.
  explicit QuorvelWindow(const std::wstring &exe);
  // Closes the form if still open and waits for the process to end.
  ~QuorvelWindow();
  QuorvelWindow(const QuorvelWindow &) = delete;
  QuorvelWindow &operator=(const QuorvelWindow &) = delete;

  HWND form() const { return form_; }
  DWORD processId() const { return process_.dwProcessId; }
  HWND control(int id) const { return GetDlgItem(form_, id); }
  // Asks the form to close and waits for the process to end; its exit code.
  DWORD close();
  bool exited(std::chrono::milliseconds deadline);

  std::wstring text(int id) const;
  std::vector<std::wstring> listItems(int id) const;
  int listSelection(int id) const;
  bool enabled(int id) const { return IsWindowEnabled(control(id)); }
  // The log's lines in order.
  std::vector<std::wstring> logLines() const;
  // Waits until the log holds at least `count` lines; the lines then.
  std::vector<std::wstring> waitForLogLines(
      std::size_t count, std::chrono::milliseconds deadline = 10s) const;
  // Presses a button or the check box as a click would (returns once the
  // form has handled it).
  void click(int id) const;
  // Presses it without waiting for the form to handle it.
  void clickLater(int id) const;
  bool checked(int id) const;
  // Selects `row` as the user's click does: the form hears of the change.
  void selectByUser(int id, int row) const;
  // Needs COM initialised on the calling thread.
  AccessibleFacts accessible(int id) const;
  // The colour at (x, y) of a control's client area, from the screen.
  COLORREF pixel(int id, int x, int y) const;
  RECT clientRectOf(int id) const;  // in the form's client coordinates
  // The form's client area as a 24-bit PNG.
  bool savePng(const std::wstring &path) const;

 private:
  PROCESS_INFORMATION process_{};
  HWND form_ = nullptr;
};

}  // namespace wingui
