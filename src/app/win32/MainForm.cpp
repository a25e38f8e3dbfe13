/*
 * Builds the main window and its controls from formDesign(), turns what the user does into calls
 * on commands_, and shows the results that come back. Window messages reach handleMessage()
 * through windowProc(); clicks and selections pass on through command(), the clock through
 * WM_TIMER, and calls queued by post() through runPosted(). The show methods go the other way,
 * writing texts, colours and list rows into controls looked up by id. create() has to succeed
 * before the form is shown. Two flags hold calls back: closed_ once closing has begun, panelOpen_
 * while the driver's panel is up.
 */
#include "MainForm.h"

#include <commctrl.h>
#include <oleacc.h>
#include <richedit.h>

#include <algorithm>

#include "AccessibleIndicator.h"
#include "Dpi.h"
#include "FormColours.h"
#include "QualityWindow.h"
#include "SweepWindow.h"
#include "WideText.h"
#include "WindowClass.h"

namespace quorvel::win32 {

namespace {

constexpr wchar_t kClassName[] = L"QuorvelMainForm";
constexpr UINT kPostedCall = WM_APP + 1;
constexpr UINT_PTR kTimer1 = 1;
// reLog follows all four edges of the form; the waiting caption its bottom.
constexpr int kLogRightMargin = kClientWidth - 16 - 740;
// In design pixels 572 - 367 - 186 leaves 19 below the log, and the waiting caption starts 572 -
// 555 = 17 above the bottom, so it fits in that gap. These numbers repeat the table's entries for
// reLog and lblWaiting and must change with them.
constexpr int kLogBottomMargin = kClientHeight - 367 - 186;
constexpr int kWaitingBottomMargin = kClientHeight - 555;

// Searches the table in order. An id that is not in it yields the first entry, btnStart, so a
// caller that may hold a foreign id has to compare design.id with it, as colourStatic() does.
const ControlDesign &designOf(ControlId id) {
  for (const ControlDesign &design : formDesign())
    if (design.id == id) return design;
  return formDesign().front();
}

ControlId lampControl(window::Lamp lamp) {
  switch (lamp) {
    case window::Lamp::bass:
      return shBass;
    case window::Lamp::bassAsio:
      return shBassAsio;
    case window::Lamp::bassAsioStarted:
      return shBassAsioStarted;
  }
  return shBass;
}

// What a screen reader says of a lamp: its stage and its state.
const wchar_t *lampStateName(window::LampState state) {
  switch (state) {
    case window::LampState::off:
      return L"off";
    case window::LampState::on:
      return L"started";
    case window::LampState::failed:
      return L"failed";
  }
  return L"off";
}

COLORREF lampColour(window::LampState state) {
  switch (state) {
    case window::LampState::off:
      return kSilver;
    case window::LampState::on:
      return kLime;
    case window::LampState::failed:
      return kRed;
  }
  return kSilver;
}

COLORREF logColour(window::LogColour colour) {
  switch (colour) {
    case window::LogColour::silver:
      return kSilver;
    case window::LogColour::lime:
      return kLime;
    case window::LogColour::red:
      return kRed;
    case window::LogColour::yellow:
      return kYellow;
  }
  return kSilver;
}

// What CreateWindowExW needs for a kind of control; createControls() adds WS_CHILD and, except for
// the status caption, WS_VISIBLE.
struct WindowClass {
  const wchar_t *name;
  DWORD style;
};

// WS_TABSTOP here decides where Tab stops: seven buttons, the check box, three lists, two level
// bars and the log make the 14 that tabStopCount() reports. A kind that gains or loses the style
// changes that count.
WindowClass classOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::button:
      return {WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP};
    case ControlKind::checkBox:
      return {WC_BUTTONW, BS_AUTOCHECKBOX | WS_TABSTOP};
    case ControlKind::listBox:
      // No integral height: the list keeps its designed size exactly.
      return {WC_LISTBOXW, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL |
                               WS_BORDER | WS_TABSTOP};
    case ControlKind::progressBar:
      return {PROGRESS_CLASSW, WS_TABSTOP};
    case ControlKind::log:
      return {MSFTEDIT_CLASS,
              ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP};
    case ControlKind::lamp:
      // Drawn by the form; its text names it with its state, as screen
      // readers hear it through its AccessibleIndicator.
      return {WC_STATICW, SS_OWNERDRAW};
    // SS_NOPREFIX keeps an ampersand in a text as a character instead of underlining the one after
    // it.
    case ControlKind::valueLabel:
      return {WC_STATICW, SS_CENTER | SS_NOPREFIX};
    case ControlKind::label:
    case ControlKind::status:
      return {WC_STATICW, SS_LEFT | SS_NOPREFIX};
  }
  return {WC_STATICW, 0};
}

// The frame whose client area is the design's at `dpi`, centred on the
// primary monitor's work area, never above or left of it.
RECT centredFrame(int dpi) {
  RECT frame{0, 0, scaled(kClientWidth, dpi), scaled(kClientHeight, dpi)};
  // Grows the client rectangle by borders and title bar, which makes left and top negative; from
  // here on only the differences count.
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // On a work area from 0 to 1920 a frame 800 wide starts at 560. On one only 640 wide the sum
  // gives -80, and the maximum brings it back to 0, so the title bar's left end stays reachable.
  const int left = std::max<int>(
      work.left, work.left + (work.right - work.left - width) / 2);
  const int top =
      std::max<int>(work.top, work.top + (work.bottom - work.top - height) / 2);
  return {left, top, left + width, top + height};
}

// Gives for instance "Bass ASIO: started", used both as the control's text and as its accessible
// name.
std::wstring lampName(ControlId id, window::LampState state) {
  return std::wstring(designOf(id).caption) + L": " + lampStateName(state);
}

// A lamp as a screen reader hears it: named with its state, which is also
// its value; a failure is an alert.
IndicatorFacts lampFacts(ControlId id, window::LampState state) {
  long flags = STATE_SYSTEM_READONLY;
  if (state == window::LampState::failed) flags |= STATE_SYSTEM_ALERT_HIGH;
  return {ROLE_SYSTEM_INDICATOR, flags, lampName(id, state),
          lampStateName(state)};
}

// A level bar: named by its side, its value the figure its label shows.
IndicatorFacts levelFacts(ControlId bar, const std::wstring &figure) {
  return {ROLE_SYSTEM_PROGRESSBAR, STATE_SYSTEM_READONLY,
          bar == pbLevelLeft ? L"Level L" : L"Level R", figure};
}

}  // namespace

MainForm::MainForm() = default;

// The two child windows go first, as their callbacks hold this form. After close() window_ is
// already null, cleared in WM_NCDESTROY, so the window is not destroyed twice. Font and brush go
// last because the controls use them until then.
MainForm::~MainForm() {
  sweep_.reset();
  quality_.reset();
  if (window_) DestroyWindow(window_);
  if (font_) DeleteObject(font_);
  if (black_) DeleteObject(black_);
}

// Returns false only if the main window itself could not be made.
bool MainForm::create(HINSTANCE instance) {
  instance_ = instance;
  // The rich edit control's class comes with its library.
  LoadLibraryW(L"Msftedit.dll");
  registerWindowClass(
      instance, kClassName, windowProc, LoadIconW(instance, L"MAINICON"),
      static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                    GetSystemMetrics(SM_CXSMICON),
                                    GetSystemMetrics(SM_CYSMICON), 0)));
  black_ = CreateSolidBrush(kBlack);
  // Made at its place and size at once: every move of a window with its
  // controls costs a relayout, and under Wine a round trip to the display.
  dpi_ = dpiOf(nullptr);
  const RECT frame = centredFrame(dpi_);
  // The last argument hands this form to windowProc(), which stores it and sets window_ at
  // WM_NCCREATE, before this call returns.
  window_ = CreateWindowExW(0, kClassName, L"Quorvel", WS_OVERLAPPEDWINDOW,
                            frame.left, frame.top, frame.right - frame.left,
                            frame.bottom - frame.top, nullptr, nullptr,
                            instance, this);
  if (!window_) return false;
  makeFont();
  createControls();
  // On a monitor of another scale than the system's, as Windows would
  // have told it with WM_DPICHANGED.
  if (const int dpi = dpiOf(window_); dpi != dpi_) {
    dpi_ = dpi;
    // The order matters: the font is made for the new dpi_, the frame is resized, and layout()
    // then measures the labels with that font and gives it to the controls.
    makeFont();
    const RECT scaledFrame = centredFrame(dpi_);
    SetWindowPos(window_, nullptr, scaledFrame.left, scaledFrame.top,
                 scaledFrame.right - scaledFrame.left,
                 scaledFrame.bottom - scaledFrame.top, SWP_NOZORDER);
    layout();
  }
  SetTimer(window_, kTimer1, kTimerInterval, nullptr);
  return true;
}

void MainForm::show(int showCommand) {
  ShowWindow(window_, showCommand);
  UpdateWindow(window_);
}

void MainForm::makeFont() {
  if (font_) DeleteObject(font_);
  // A negative height asks for the height of the characters without the internal leading. The
  // design's -11 becomes -22 at 192 dpi.
  font_ = CreateFontW(scaled(kFontHeight, dpi_), 0, 0, 0, FW_NORMAL, FALSE,
                      FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

void MainForm::createControls() {
  // Each made at its place: moving them afterwards costs as much again.
  HDC dc = GetDC(window_);
  // placeOf() measures captions with whatever font the DC holds. The old one is put back before
  // the DC is released, so that font_ can be deleted later.
  HGDIOBJ previous = SelectObject(dc, font_);
  // Tab follows the order in which the children are made, so the table's order is the tab order.
  for (const ControlDesign &design : formDesign()) {
    const RECT place = placeOf(design, dc);
    const WindowClass windowClass = classOf(design.kind);
    DWORD style = WS_CHILD | windowClass.style;
    // The status caption stays hidden until showWaiting() has a text for it.
    if (design.kind != ControlKind::status) style |= WS_VISIBLE;
    if (design.verticallyCentred) style |= SS_CENTERIMAGE;
    const wchar_t *caption = design.caption;
    // Declared outside the branch because caption points into it until the control has been
    // created.
    std::wstring lamp;
    if (design.kind == ControlKind::lamp) {
      lamp = lampName(design.id, window::LampState::off);
      caption = lamp.c_str();
      lampColours_[design.id] = kSilver;
    }
    // The log's caption in the design is a name; passed on, it would become the first line of the
    // log.
    if (design.kind == ControlKind::log) caption = L"";
    // The id travels in the menu argument; WM_COMMAND, WM_DRAWITEM and GetDlgCtrlID give it back
    // later.
    HWND child = CreateWindowExW(
        0, windowClass.name, caption, style, place.left, place.top,
        place.right - place.left, place.bottom - place.top, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(design.id)), instance_,
        nullptr);
    controls_[design.id] = child;
    if (design.kind == ControlKind::lamp)
      indicators_[design.id] = std::make_unique<AccessibleIndicator>(
          child, lampFacts(design.id, window::LampState::off));
    // The bar starts with the figure of its own label's caption, so both say the same before the
    // first showLevels().
    if (design.id == pbLevelLeft || design.id == pbLevelRight)
      indicators_[design.id] = std::make_unique<AccessibleIndicator>(
          child, levelFacts(design.id,
                            designOf(design.id == pbLevelLeft ? lblLevelLeft
                                                              : lblLevelRight)
                                .caption));
    if (design.kind == ControlKind::progressBar)
      SendMessageW(child, PBM_SETRANGE32, 0, 100);
    if (design.kind == ControlKind::log) {
      SendMessageW(child, EM_SETBKGNDCOLOR, 0, kBlack);
      SendMessageW(child, EM_SETZOOM, 0, 0);
      // No text limit of the form's own: the control's largest.
      SendMessageW(child, EM_EXLIMITTEXT, 0, 0x7ffffffe);
    }
  }
  SelectObject(dc, previous);
  ReleaseDC(window_, dc);
  // Needs the finished loop, as it moves both the log and the waiting caption, and then fits them
  // to the real client area.
  anchor();
  setFonts();
}

// The DC must already hold font_. A label takes the size of its caption; anything else scales its
// designed size: lblBufSize at 608, 75 with 73 by 15 spans 1216, 150 to 1362, 180 at 192 dpi.
RECT MainForm::placeOf(const ControlDesign &design, HDC dc) const {
  const int left = scaled(design.left, dpi_), top = scaled(design.top, dpi_);
  if (design.kind == ControlKind::label) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, design.caption, int(wcslen(design.caption)),
                          &extent);
    return {left, top, left + extent.cx, top + extent.cy};
  }
  return {left, top, left + scaled(design.width, dpi_),
          top + scaled(design.height, dpi_)};
}

void MainForm::setFonts() {
  for (const ControlDesign &design : formDesign()) {
    HWND child = control(design.id);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // Sent after the font, because a list box derives its row height anew from a font it is given.
    if (design.kind == ControlKind::listBox)
      SendMessageW(child, LB_SETITEMHEIGHT, 0, scaled(kListItemHeight, dpi_));
  }
  // The log's own font: Tahoma at the design's 8.25 points, ANSI.
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_FACE | CFM_SIZE | CFM_CHARSET;
  // In twips, 1440 to the inch: 11 * 1440 / 96 = 165, which is 8.25 points. Twips do not depend on
  // the monitor, so dpi_ has no part here.
  format.yHeight = -kFontHeight * 1440 / kDesignDpi;
  format.bCharSet = ANSI_CHARSET;
  wcscpy(format.szFaceName, L"Tahoma");
  // Comes after the loop, whose WM_SETFONT also reaches the log. The mask leaves colour out;
  // addLog() sets that for each line.
  SendMessageW(control(reLog), EM_SETCHARFORMAT, SCF_DEFAULT,
               reinterpret_cast<LPARAM>(&format));
}

// Places everything again after a change of scale. dpi_ and font_ must both be the new ones by
// now.
void MainForm::layout() {
  HDC dc = GetDC(window_);
  HGDIOBJ previous = SelectObject(dc, font_);
  for (const ControlDesign &design : formDesign()) {
    if (design.kind == ControlKind::log || design.kind == ControlKind::status)
      continue;  // placed by anchor()
    const RECT place = placeOf(design, dc);
    MoveWindow(control(design.id), place.left, place.top,
               place.right - place.left, place.bottom - place.top, TRUE);
  }
  SelectObject(dc, previous);
  ReleaseDC(window_, dc);
  anchor();
  setFonts();
}

void MainForm::anchor() {
  RECT client{};
  GetClientRect(window_, &client);
  // The log follows all four edges, the waiting caption the bottom one.
  const ControlDesign &log = designOf(reLog);
  const int left = scaled(log.left, dpi_), top = scaled(log.top, dpi_);
  // At the designed size 770 - 16 - 14 gives 740. A client area 20 wide would give -10, hence the
  // floor of 0. The waiting caption shares this width.
  const int width =
      std::max<int>(0, client.right - left - scaled(kLogRightMargin, dpi_));
  MoveWindow(
      control(reLog), left, top, width,
      std::max<int>(0, client.bottom - top - scaled(kLogBottomMargin, dpi_)),
      TRUE);
  const ControlDesign &waiting = designOf(lblWaiting);
  MoveWindow(control(lblWaiting), scaled(waiting.left, dpi_),
             client.bottom - scaled(kWaitingBottomMargin, dpi_), width,
             scaled(waiting.height, dpi_), TRUE);
}

// Gives null for an id without a control, which includes every id before createControls() and
// after WM_NCDESTROY has emptied the map.
HWND MainForm::control(ControlId id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

HWND MainForm::list(window::ChannelList which) const {
  switch (which) {
    case window::ChannelList::devices:
      return control(lstAsioDevices);
    case window::ChannelList::inputs:
      return control(lstAsioInputs);
    case window::ChannelList::outputs:
      return control(lstAsioOutputs);
  }
  return nullptr;
}

void MainForm::setText(ControlId id, const std::wstring &text) {
  SetWindowTextW(control(id), text.c_str());
}

// For the message loop: true means the message has been dealt with and must not be dispatched
// again. The test for Return comes first because IsDialogMessageW would take that key for the
// dialog's default button.
bool MainForm::translate(MSG &message) {
  if (!window_) return false;
  // Return and Enter press the focused button, as Space does.
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
    HWND focus = GetFocus();
    wchar_t className[16] = {};
    // Only push buttons pass: BS_PUSHBUTTON is 0 and BS_DEFPUSHBUTTON 1, while the check box is
    // also of class Button but has type 3, so Return does not toggle it.
    if (focus && GetParent(focus) == window_ &&
        GetClassNameW(focus, className, 16) &&
        _wcsicmp(className, WC_BUTTONW) == 0 &&
        (GetWindowLongW(focus, GWL_STYLE) & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) {
      SendMessageW(focus, BM_CLICK, 0, 0);
      return true;
    }
  }
  return IsDialogMessageW(window_, &message);
}

LRESULT CALLBACK MainForm::deviceListProc(HWND list, UINT message,
                                          WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR formPointer) {
  if (message != WM_LBUTTONDOWN)
    return DefSubclassProc(list, message, wParam, lParam);
  auto *form = reinterpret_cast<MainForm *>(formPointer);
  const LRESULT before = SendMessageW(list, LB_GETCURSEL, 0, 0);
  const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
  const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, lParam);
  // A change of selection is told by LBN_SELCHANGE; this is the press on
  // the row already selected.
  if (before >= 0 && HIWORD(hit) == 0 && LOWORD(hit) == before &&
      SendMessageW(list, LB_GETCURSEL, 0, 0) == before)
    form->command(lstAsioDevices, LBN_SELCHANGE);
  return result;
}

// A list box sends no LBN_SELCHANGE when the program itself changes its selection or content, so
// showList() and selectListItem() report it through here. With nothing selected the row passed on
// is -1 (LB_ERR). Unlike command(), this also goes through while the driver's panel is open.
void MainForm::channelSelectionMoved(window::ChannelList which) {
  if (!commands_ || closed_) return;
  const ControlId id =
      which == window::ChannelList::inputs ? lstAsioInputs : lstAsioOutputs;
  commands_->formEvent(id, int(SendMessageW(control(id), LB_GETCURSEL, 0, 0)));
}

LRESULT CALLBACK MainForm::windowProc(HWND window, UINT message, WPARAM wParam,
                                      LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto *create = reinterpret_cast<CREATESTRUCTW *>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<MainForm *>(create->lpCreateParams)->window_ = window;
  }
  // Null for messages that arrive before WM_NCCREATE or after WM_NCDESTROY; those get the default
  // treatment.
  auto *form =
      reinterpret_cast<MainForm *>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form) return DefWindowProcW(window, message, wParam, lParam);
  return form->handleMessage(message, wParam, lParam);
}

LRESULT MainForm::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      command(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_TIMER:
      // Ticks go on while the driver's panel is open, since panelOpen_ is not tested here.
      if (wParam == kTimer1 && commands_ && !closed_) commands_->timerTick();
      return 0;
    case WM_CTLCOLORSTATIC:
      return colourStatic(reinterpret_cast<HDC>(wParam),
                          reinterpret_cast<HWND>(lParam));
    case WM_DRAWITEM:
      drawLamp(*reinterpret_cast<const DRAWITEMSTRUCT *>(lParam));
      return TRUE;
    case WM_SIZE:
      // A size message can come while the window is still being created, before there is a control
      // to move.
      if (!controls_.empty()) anchor();
      return 0;
    case WM_DPICHANGED: {
      // dpi_ and the font have to be set before SetWindowPos, which sends WM_SIZE at once and so
      // runs anchor() with them.
      dpi_ = HIWORD(wParam);
      makeFont();
      const RECT *suggested = reinterpret_cast<const RECT *>(lParam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left,
                   suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      layout();
      return 0;
    }
    case kPostedCall:
      runPosted();
      return 0;
    case WM_CLOSE:
      close();
      return 0;
    case WM_DESTROY:
      KillTimer(window_, kTimer1);
      // Ends the message loop, so destroying this window ends the program's run.
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY: {
      // The handle is kept aside because DefWindowProcW still needs it after window_ is cleared.
      // The children are already destroyed here, so their handles and indicators are dropped as
      // well.
      HWND window = window_;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      controls_.clear();
      indicators_.clear();
      return DefWindowProcW(window, message, wParam, lParam);
    }
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void MainForm::close() {
  // The driver's panel may be inside a call into the driver: the Stop
  // sequence waits for it to return.
  if (panelOpen_) {
    // runPanel() posts WM_CLOSE again once the panel has returned.
    closeAfterPanel_ = true;
    return;
  }
  if (closed_) return;
  // Set before closing() is called, so that ticks, commands and posted calls arriving during the
  // Stop sequence no longer reach commands_.
  closed_ = true;
  // Hidden first; the Stop sequence still writes to the log.
  ShowWindow(window_, SW_HIDE);
  if (commands_) commands_->closing();
  // Both windows are owned by this one and go before it. Their callbacks find closed_ set and
  // report nothing.
  sweep_.reset();
  quality_.reset();
  DestroyWindow(window_);
}

// Control ids start at 100, so the IDOK and IDCANCEL that dialog keys can produce match no case
// and do nothing.
void MainForm::command(int id, int code) {
  if (!commands_ || closed_ || panelOpen_) return;
  HWND child = control(ControlId(id));
  switch (id) {
    case btnStart:
    case btnStop:
    case btnMeasure:
    case btnSweep:
    case btnRefresh:
    case btnQuality:
      if (code == BN_CLICKED) commands_->formEvent(ControlId(id), 0);
      return;
    case btnAsioPanel:
      if (code == BN_CLICKED) runPanel();
      return;
    case cbInputAsMono:
      if (code == BN_CLICKED)
        commands_->formEvent(
            cbInputAsMono,
            SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
      return;
    case lstAsioDevices:
    case lstAsioInputs:
    case lstAsioOutputs:
      if (code == LBN_SELCHANGE)
        commands_->formEvent(ControlId(id),
                             int(SendMessageW(child, LB_GETCURSEL, 0, 0)));
      return;
  }
}

void MainForm::runPanel() {
  // A driver's panel is often modal and pumps messages until it closes:
  // nothing the form does meanwhile may free the driver under it.
  panelOpen_ = true;
  // Keeps mouse and keyboard away from the form while the panel pumps messages.
  EnableWindow(window_, FALSE);
  commands_->formEvent(btnAsioPanel, 0);
  // Enabled again before it is brought to the front, as a disabled window cannot take the
  // activation.
  EnableWindow(window_, TRUE);
  panelOpen_ = false;
  SetForegroundWindow(window_);
  // Posted instead of called, so that this call and command() have returned before the window is
  // destroyed.
  if (closeAfterPanel_) PostMessageW(window_, WM_CLOSE, 0, 0);
}

LRESULT MainForm::colourStatic(HDC dc, HWND child) {
  const int id = GetDlgCtrlID(child);
  const ControlDesign &design = designOf(ControlId(id));
  // The comparison of ids excludes designOf()'s fallback for a control that is not in the table.
  // The brush returned stays the form's own, so it must live as long as the window paints.
  if (design.id == id && design.kind == ControlKind::valueLabel) {
    SetTextColor(dc, kAqua);
    SetBkColor(dc, kBlack);
    return reinterpret_cast<LRESULT>(black_);
  }
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void MainForm::drawLamp(const DRAWITEMSTRUCT &item) {
  const auto found = lampColours_.find(int(item.CtlID));
  if (found == lampColours_.end()) return;
  // A one-pixel black outline around the fill, as a drawn shape has.
  HBRUSH fill = CreateSolidBrush(found->second);
  HGDIOBJ oldBrush = SelectObject(item.hDC, fill);
  HGDIOBJ oldPen = SelectObject(item.hDC, GetStockObject(BLACK_PEN));
  Rectangle(item.hDC, item.rcItem.left, item.rcItem.top, item.rcItem.right,
            item.rcItem.bottom);
  // Both old objects go back first: a brush still selected into a DC cannot be deleted. The pen is
  // a stock object and is not deleted.
  SelectObject(item.hDC, oldPen);
  SelectObject(item.hDC, oldBrush);
  DeleteObject(fill);
}

void MainForm::addLog(const std::string &text, window::LogColour colour) {
  HWND log = control(reLog);
  if (!log) return;
  // Counts characters in UTF-16 (code page 1200) with a line break as one, which is how the
  // control numbers its positions; otherwise the insertion point below would be off.
  GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, 1200};
  const LRESULT end = SendMessageW(log, EM_GETTEXTLENGTHEX,
                                   reinterpret_cast<WPARAM>(&length), 0);
  // An empty range at the end. The format set next then applies to the text inserted there and
  // leaves earlier lines as they are. A selection the user had made is lost.
  CHARRANGE insertion{LONG(end), LONG(end)};
  SendMessageW(log, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&insertion));
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR;
  format.crTextColor = logColour(colour);
  SendMessageW(log, EM_SETCHARFORMAT, SCF_SELECTION,
               reinterpret_cast<LPARAM>(&format));
  // The break goes before the line, not after it, so the log neither starts nor ends with an empty
  // line.
  const std::wstring line = (end > 0 ? L"\r\n" : L"") + widen(text);
  SendMessageW(log, EM_REPLACESEL, FALSE,
               reinterpret_cast<LPARAM>(line.c_str()));
  SendMessageW(log, WM_VSCROLL, SB_BOTTOM, 0);
  // The same line for a debugger or debug monitor: the log of a window that
  // is closing, or gone, can still be read there.
  OutputDebugStringW((widen(text) + L"\n").c_str());
}

void MainForm::showLamp(window::Lamp lamp, window::LampState state) {
  const ControlId id = lampControl(lamp);
  // Stored before the control is invalidated, since drawLamp() reads the colour from this map when
  // the repaint comes.
  lampColours_[id] = lampColour(state);
  setText(id, lampName(id, state));
  if (const auto found = indicators_.find(id); found != indicators_.end())
    found->second->update(lampFacts(id, state));
  InvalidateRect(control(id), nullptr, FALSE);
}

void MainForm::showList(window::ChannelList which,
                        const std::vector<std::string> &items, bool enabled) {
  HWND box = list(which);
  // Drawing is off while the rows are replaced, to avoid flicker. Turning it on again repaints
  // nothing by itself, hence the InvalidateRect below.
  SendMessageW(box, WM_SETREDRAW, FALSE, 0);
  SendMessageW(box, LB_RESETCONTENT, 0, 0);
  for (const std::string &item : items) {
    const std::wstring text = widen(item);
    SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SendMessageW(box, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(box, nullptr, TRUE);
  EnableWindow(box, enabled);
  // Emptying the list has dropped its selection, so the channel lists report -1 here. The devices
  // list reports nothing.
  if (which != window::ChannelList::devices) channelSelectionMoved(which);
}

void MainForm::renameListItem(window::ChannelList which, int row,
                              const std::string &text) {
  HWND box = list(which);
  const int count = int(SendMessageW(box, LB_GETCOUNT, 0, 0));
  if (row < 0 || row >= count) return;
  const int selected = int(SendMessageW(box, LB_GETCURSEL, 0, 0));
  const std::wstring wide = widen(text);
  // A list box cannot change a row's text, so the row is deleted and inserted again at the same
  // place. Deleting the selected row drops the selection; as all indexes end up as before, the old
  // one can simply be set again, without a notification.
  SendMessageW(box, LB_DELETESTRING, row, 0);
  SendMessageW(box, LB_INSERTSTRING, row,
               reinterpret_cast<LPARAM>(wide.c_str()));
  if (selected >= 0) SendMessageW(box, LB_SETCURSEL, selected, 0);
}

void MainForm::selectListItem(window::ChannelList which, int row) {
  SendMessageW(list(which), LB_SETCURSEL, row, 0);
  if (which != window::ChannelList::devices) channelSelectionMoved(which);
}

void MainForm::showLatencies(const window::LatencyTexts &texts) {
  setText(lblLatencyInput, widen(texts.input));
  setText(lblLatencyOutput, widen(texts.output));
  setText(lblLatencyTotal, widen(texts.total));
  setText(lblBufSize, widen(texts.bufferSize));
}

void MainForm::showLevels(const window::LevelText &left,
                          const window::LevelText &right) {
  setText(lblLevelLeft, widen(left.caption));
  setText(lblLevelRight, widen(right.caption));
  const auto bar = [this](ControlId id, const window::LevelText &level,
                          const wchar_t *side) {
    HWND box = control(id);
    // The range was set to 0 to 100 in createControls(), so a position of 130 shows as a full bar.
    SendMessageW(box, PBM_SETPOS, std::clamp(level.position, 0, 100), 0);
    const std::wstring figure = widen(level.caption);
    // Its text carries the figure the label shows, for whatever reads window
    // texts; screen readers hear the bar's name and that figure as its value.
    SetWindowTextW(box, (std::wstring(side) + L" level: " + figure).c_str());
    if (const auto found = indicators_.find(id); found != indicators_.end())
      found->second->update(levelFacts(id, figure));
  };
  bar(pbLevelLeft, left, L"Left");
  bar(pbLevelRight, right, L"Right");
}

void MainForm::showMeasured(const std::string &text) {
  setText(lblMeasured, widen(text));
}

void MainForm::makeTooltip() {
  tooltip_ =
      CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // With TTF_IDISHWND the tool is the button's window, named by its handle in uId; TTF_SUBCLASS
  // lets the tooltip watch that button's mouse messages itself. The empty text is replaced by
  // showMeasureControls().
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(control(btnMeasure));
  tool.lpszText = const_cast<wchar_t *>(L"");
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void MainForm::showMeasureControls(const window::MeasureControls &controls) {
  setText(btnMeasure, widen(controls.measureCaption));
  EnableWindow(control(btnSweep), controls.sweepEnabled);
  EnableWindow(control(btnQuality), controls.qualityEnabled);
  measureTip_ = widen(controls.measureTip);
  // Made with the first tip: start-up does not wait for it.
  if (!tooltip_ && measureTip_.empty()) return;
  if (!tooltip_) makeTooltip();
  TOOLINFOW tool{};
  // Window and id must equal those given in makeTooltip(), as together they identify the tool.
  tool.cbSize = sizeof tool;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(control(btnMeasure));
  tool.lpszText = measureTip_.data();
  SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0,
               reinterpret_cast<LPARAM>(&tool));
  // An empty tip switches the tooltip off; the next one with text switches it on again.
  SendMessageW(tooltip_, TTM_ACTIVATE, !measureTip_.empty(), 0);
}

void MainForm::showWaiting(const std::string &text) {
  HWND caption = control(lblWaiting);
  SetWindowTextW(caption, widen(text).c_str());
  // SW_SHOWNA shows the caption without activating it.
  ShowWindow(caption, text.empty() ? SW_HIDE : SW_SHOWNA);
}

void MainForm::openSweep(const std::string &status) {
  // Made at the first opening and kept for later ones until the form closes.
  if (!sweep_)
    sweep_ = std::make_unique<SweepWindow>(instance_, window_, [this] {
      if (commands_ && !closed_) commands_->sweepClosed();
    });
  sweep_->open(status);
}

void MainForm::showSweepStatus(const std::string &status, bool failure) {
  if (sweep_) sweep_->showStatus(status, failure);
}

void MainForm::showSweepReport(const probe::LatencyReport &report) {
  if (sweep_) sweep_->showReport(report);
}

void MainForm::openQuality(const std::string &status) {
  if (!quality_)
    quality_ = std::make_unique<QualityWindow>(instance_, window_, [this] {
      if (commands_ && !closed_) commands_->qualityClosed();
    });
  quality_->open(status);
}

void MainForm::showQualityStatus(const std::string &status, int percent,
                                 bool failure) {
  if (quality_) quality_->showStatus(status, percent, failure);
}

void MainForm::showQualityReport(const probe::QualityReport &report) {
  if (quality_) quality_->showReport(report);
}

// Lets another thread have a call run on the window's thread. The call is queued before the
// message is posted, so the message that wakes runPosted() finds it there.
void MainForm::post(std::function<void()> call) {
  {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(call));
  }
  PostMessageW(window_, kPostedCall, 0, 0);
}

void MainForm::runPosted() {
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard lock(postedMutex_);
    // Takes the whole queue under the lock and runs it outside, so a call may itself post()
    // without a deadlock. After three quick posts the first message may run all three, and the
    // other two find the queue empty.
    calls.swap(posted_);
  }
  // closed_ is tested before each call because an earlier one may have closed the form; the rest
  // are then dropped.
  for (auto &call : calls)
    if (!closed_) call();
}

}  // namespace quorvel::win32
