// The main window as native controls: built from the form's design, scaled
// to its monitor's DPI, showing what the presenter tells it and forwarding
// every user event to the presenter's command of the same meaning.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "FormDesign.h"
#include "WindowView.h"

namespace quorvel::window {
class Presenter;
}

namespace quorvel::win32 {

class AccessibleIndicator;
class QualityWindow;
class SweepWindow;

// The form's commands for the presenter, named as the form's events.
class FormCommands {
 public:
  virtual ~FormCommands() = default;
  virtual void formEvent(ControlId control, int value) = 0;
  virtual void timerTick() = 0;
  virtual void sweepClosed() = 0;
  virtual void qualityClosed() = 0;
  // The window is closing: the Stop sequence, while the controls exist.
  virtual void closing() = 0;
};

class MainForm final : public window::WindowView {
 public:
  MainForm();
  ~MainForm() override;
  MainForm(const MainForm &) = delete;
  MainForm &operator=(const MainForm &) = delete;

  // Makes the window and its controls, hidden; false when Windows refused.
  bool create(HINSTANCE instance);
  // Where user events go from now on; none before.
  void attach(FormCommands *commands) { commands_ = commands; }
  // Made centred on its monitor, never above or left of its work area.
  void show(int showCommand);
  HWND handle() const { return window_; }
  // Keyboard navigation of the form (Tab, arrows, Return and Enter on the
  // focused button); true when the message was handled so.
  bool translate(MSG &message);
  // A command that may free the driver is not taken until this is false:
  // the driver's own control panel is open.
  bool panelOpen() const { return panelOpen_; }

  // WindowView
  void addLog(const std::string &text, window::LogColour colour) override;
  void showLamp(window::Lamp lamp, window::LampState state) override;
  void showList(window::ChannelList list, const std::vector<std::string> &items,
                bool enabled) override;
  void renameListItem(window::ChannelList list, int row,
                      const std::string &text) override;
  void selectListItem(window::ChannelList list, int row) override;
  void showLatencies(const window::LatencyTexts &texts) override;
  void showLevels(const window::LevelText &left,
                  const window::LevelText &right) override;
  void showMeasured(const std::string &text) override;
  void showMeasureControls(const window::MeasureControls &controls) override;
  void showWaiting(const std::string &text) override;
  void openSweep(const std::string &status) override;
  void showSweepStatus(const std::string &status, bool failure) override;
  void showSweepReport(const probe::LatencyReport &report) override;
  void openQuality(const std::string &status) override;
  void showQualityStatus(const std::string &status, int percent,
                         bool failure) override;
  void showQualityReport(const probe::QualityReport &report) override;
  void post(std::function<void()> call) override;
  void *nativeHandle() override { return window_; }

 private:
  // A click on the selected device is a click too, though it changes no
  // selection.
  static LRESULT CALLBACK deviceListProc(HWND list, UINT message, WPARAM wParam,
                                         LPARAM lParam, UINT_PTR,
                                         DWORD_PTR form);
  // A channel list's selection moved, by the user or from code.
  void channelSelectionMoved(window::ChannelList list);
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam,
                                     LPARAM lParam);
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void createControls();
  // Places every control for the current DPI and client size.
  void layout();
  // Only the controls that follow the form's edges, for a new size.
  void anchor();
  // Where a control of the design goes at the current DPI (labels sized to
  // their caption in the form's font, selected into `dc`).
  RECT placeOf(const ControlDesign &design, HDC dc) const;
  void setFonts();
  void makeFont();
  void makeTooltip();
  void command(int id, int code);
  void runPanel();
  void runPosted();
  LRESULT colourStatic(HDC dc, HWND control);
  void drawLamp(const DRAWITEMSTRUCT &item);
  void setText(ControlId id, const std::wstring &text);
  HWND control(ControlId id) const;
  HWND list(window::ChannelList list) const;
  void close();

  HINSTANCE instance_ = nullptr;
  HWND window_ = nullptr;
  HWND tooltip_ = nullptr;
  HFONT font_ = nullptr;
  HBRUSH black_ = nullptr;
  int dpi_ = kDesignDpi;
  std::map<int, HWND> controls_;
  std::map<int, COLORREF> lampColours_;
  // The lamps and level bars, as screen readers hear them.
  std::map<int, std::unique_ptr<AccessibleIndicator>> indicators_;
  FormCommands *commands_ = nullptr;
  bool panelOpen_ = false;
  bool closeAfterPanel_ = false;
  bool closed_ = false;
  std::wstring measureTip_;
  std::unique_ptr<SweepWindow> sweep_;
  std::unique_ptr<QualityWindow> quality_;

  std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace quorvel::win32
