// The main window on the screen it opens on. Where the screen's available
// area holds the design size, the form opens at it; where it holds less, the
// form opens smaller, down to its minimum (the log, anchored on all four
// sides, gives way first, so every other control keeps its place); where it
// holds less than the minimum, the form opens inside a frame that takes the
// whole area and scrolls. Centred, never above or left of the area.
#pragma once

#include <memory>

class QScrollArea;
class QWidget;
class TForm1;

class MainWindowOnScreen {
 public:
  explicit MainWindowOnScreen(TForm1 &form);
  // Gives a framed form back as a window of its own.
  ~MainWindowOnScreen();
  MainWindowOnScreen(const MainWindowOnScreen &) = delete;
  MainWindowOnScreen &operator=(const MainWindowOnScreen &) = delete;

  void show();
  // The form, or the frame that shows it.
  QWidget &window();
  bool scrolls() const { return frame_ != nullptr; }

 private:
  TForm1 &form_;
  std::unique_ptr<QScrollArea> frame_;
};
