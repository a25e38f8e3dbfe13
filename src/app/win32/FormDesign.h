// The form's design: every control with its kind, place and size in design
// pixels (96 per inch), caption and tab order, as one table the form is
// built from.
#pragma once

#include <span>

namespace quorvel::win32 {

enum class ControlKind {
  button,
  listBox,
  checkBox,
  progressBar,
  label,       // auto-sized to its caption
  valueLabel,  // fixed size, aqua on black, centred
  lamp,
  log,
  status,  // the caption of what the window waits for
};

// Control ids; a control's id is also what the form's commands name.
enum ControlId : int {
  btnStart = 100,
  btnStop,
  btnAsioPanel,
  btnMeasure,
  btnSweep,
  btnRefresh,
  btnQuality,
  cbInputAsMono,
  lstAsioDevices,
  lstAsioInputs,
  lstAsioOutputs,
  pbLevelLeft,
  pbLevelRight,
  reLog,
  shBass,
  shBassAsio,
  shBassAsioStarted,
  lblLatencyInput,
  lblLatencyOutput,
  lblLatencyTotal,
  lblBufSize,
  lblLevelLeft,
  lblLevelRight,
  lblMeasured,
  lblWaiting,
  Label1,
  Label2,
  Label3,
  Label4,
  Label5,
  Label6,
  Label7,
  Label8,
  Label9,
  Label10,
  Label11,
  Label12,
  Label13,
};

struct ControlDesign {
  ControlId id;
  ControlKind kind;
  int left, top, width, height;  // width and height 0: sized to the caption
  const wchar_t *caption;
  bool verticallyCentred = false;
};

inline constexpr int kDesignDpi = 96;
inline constexpr int kClientWidth = 770;
inline constexpr int kClientHeight = 572;
inline constexpr int kListItemHeight = 13;
inline constexpr int kFontHeight = -11;
inline constexpr int kTimerInterval = 100;  // ms

// In tab order first (the controls that take the focus), then the rest.
std::span<const ControlDesign> formDesign();
// How many of formDesign()'s first entries take the focus by Tab.
int tabStopCount();

}  // namespace quorvel::win32
