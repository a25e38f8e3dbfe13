/*
 * Shows a driver's settings as a modal window when BASSASIO asks for a panel. The constructor
 * registers present with the host, which calls it with this object; run then creates the window,
 * build adds a row for each setting the host lists, and a message loop holds the call until
 * windowProc sets done_. OK goes through apply, which hands changed values to the host and stores
 * those it accepts. rows_ ties each editor to its setting's id and its value at opening.
 */
#include "DriverSettingsDialog.h"

#include <commctrl.h>

#include <cstring>

#include "BassASIO.h"
#include "Dpi.h"
#include "FormDesign.h"
#include "WideText.h"
#include "WindowClass.h"

namespace quorvel::win32 {

namespace {

constexpr wchar_t kClassName[] = L"QuorvelDriverSettings";
constexpr int kOk = IDOK, kCancel = IDCANCEL;
// Design pixels.
constexpr int kMargin = 10, kRowHeight = 25, kLabelWidth = 170,
              kEditorWidth = 170, kButtonWidth = 75, kButtonHeight = 25;

// Stops at the array's end when no terminator is found: a char[4] holding "abcd" gives four
// characters and no read beyond them.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// The window's own text for the control of a row, as 8-bit host text.
std::string editorText(HWND editor) {
  const int length = GetWindowTextLengthW(editor);
  // One more than the length, for the terminator GetWindowTextW writes; the resize below cuts it
  // off again.
  std::wstring text(size_t(length) + 1, L'\0');
  GetWindowTextW(editor, text.data(), length + 1);
  text.resize(size_t(length));
  return narrow(text);
}

}  // namespace

DriverSettingsDialog::DriverSettingsDialog(HWND owner,
                                           window::SettingsStore &store,
                                           DriverTypeSource driverType)
    : owner_(owner), store_(store), driverType_(std::move(driverType)) {
  BASS_ASIO_SetPanelPresenter(present, this);
}

DriverSettingsDialog::~DriverSettingsDialog() {
  // The host holds the address of this object, so it has to be taken back before the object goes.
  BASS_ASIO_SetPanelPresenter(nullptr, nullptr);
  if (font_) DeleteObject(font_);
}

BOOL DriverSettingsDialog::present(const char *title, void *user) {
  static_cast<DriverSettingsDialog *>(user)->run(title ? title : "");
  return BASS_ASIO_TRUE;
}

void DriverSettingsDialog::run(const std::string &title) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  registerWindowClass(instance, kClassName, windowProc);

  // The same object serves every opening, so what the last one left must go: old rows name
  // destroyed editors, and a done_ still true would end the loop at once.
  rows_.clear();
  done_ = false;
  // The 100 by 100 is provisional, as build sets the size once the rows are known. `this` travels
  // as the creation parameter to WM_NCCREATE.
  window_ = CreateWindowExW(
      WS_EX_DLGMODALFRAME, kClassName, widen(title + " settings").c_str(),
      WS_POPUP | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 100,
      100, owner_, nullptr, instance, this);
  if (!window_) return;
  build(window_);
  // Modal: the owner takes nothing until the panel closes.
  const bool ownerEnabled = owner_ && !EnableWindow(owner_, FALSE);
  ShowWindow(window_, SW_SHOW);
  MSG message{};
  while (!done_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Gives the plain window a dialog's keys: Tab moves between the editors, and Esc arrives as a
    // command with IDCANCEL.
    if (IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // This loop has swallowed the quit message, so it is posted again for the loop outside.
  if (message.message == WM_QUIT) PostQuitMessage(int(message.wParam));
  // EnableWindow returned nonzero if the owner was disabled already, and then it stays so.
  // Enabling comes before DestroyWindow, since Windows would otherwise activate some other window
  // in place of a disabled owner.
  if (owner_ && ownerEnabled) EnableWindow(owner_, TRUE);
  DestroyWindow(window_);
  window_ = nullptr;
}

void DriverSettingsDialog::build(HWND window) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const int dpi = dpiOf(owner_ ? owner_ : window);
  // The font of the previous opening; its controls are gone by now, so nothing draws with it any
  // more.
  if (font_) DeleteObject(font_);
  font_ = CreateFontW(scaled(kFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE,
                      FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  // Positions below are in design pixels and scaled only inside make: at 144 dpi the margin of 10
  // becomes 15.
  const auto s = [dpi](int pixels) { return scaled(pixels, dpi); };
  const auto make = [&](const wchar_t *cls, const std::wstring &text,
                        DWORD style, int x, int y, int w, int h, int id) {
    HWND child = CreateWindowExW(
        wcscmp(cls, WC_EDITW) == 0 ? WS_EX_CLIENTEDGE : 0, cls, text.c_str(),
        WS_CHILD | WS_VISIBLE | style, s(x), s(y), s(w), s(h), window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return child;
  };
  int top = kMargin;
  BASS_ASIO_SETTINGINFO info;
  for (DWORD index = 0; BASS_ASIO_SettingGetInfo(index, &info); ++index) {
    Row row;
    row.id = fieldText(info.id);
    row.kind = info.kind;
    row.value = fieldText(info.value);
    // The label first: a screen reader names the editor after it.
    make(WC_STATICW, widen(fieldText(info.label)), SS_NOPREFIX, kMargin,
         top + 4, kLabelWidth, 15, 0);
    const int left = kMargin + kLabelWidth;
    if (info.kind == BASS_ASIO_SETTING_CHOICE) {
      // For a drop-down list the height of 200 includes the opened list, not just the closed box.
      row.editor =
          make(WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
               left, top, kEditorWidth, 200, 0);
      char text[256];
      for (DWORD choice = 0;
           choice < info.choices &&
           BASS_ASIO_SettingGetChoice(index, choice, text, sizeof text);
           ++choice) {
        const std::wstring wide = widen(fieldText(text));
        SendMessageW(row.editor, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(wide.c_str()));
      }
      const std::wstring current = widen(row.value);
      SendMessageW(row.editor, CB_SELECTSTRING, WPARAM(-1),
                   reinterpret_cast<LPARAM>(current.c_str()));
    } else if (info.kind == BASS_ASIO_SETTING_NUMBER ||
               info.kind == BASS_ASIO_SETTING_TEXT) {
      row.editor = make(WC_EDITW, widen(row.value), ES_AUTOHSCROLL | WS_TABSTOP,
                        left, top, kEditorWidth, 21, 0);
    } else {
      // A kind not handled above is shown as plain text, and its row gets no editor, so apply
      // passes over it.
      make(WC_STATICW, widen(row.value), SS_NOPREFIX, left, top + 4,
           kEditorWidth, 15, 0);
    }
    rows_.push_back(std::move(row));
    top += kRowHeight;
  }
  top += kMargin;
  const int width = kMargin * 2 + kLabelWidth + kEditorWidth;
  // Both buttons are placed from the right edge. The width is 20 + 170 + 170 = 360, so OK runs
  // from 194 to 269 and Cancel, after a gap of 6, from 275 to 350, which leaves the margin of 10.
  HWND ok = make(WC_BUTTONW, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP,
                 width - kMargin - 2 * kButtonWidth - 6, top, kButtonWidth,
                 kButtonHeight, kOk);
  make(WC_BUTTONW, L"Cancel", BS_PUSHBUTTON | WS_TABSTOP,
       width - kMargin - kButtonWidth, top, kButtonWidth, kButtonHeight,
       kCancel);
  // This is the client area; AdjustWindowRectEx needs the styles run created the window with, or
  // the frame it adds would not match.
  RECT frame{0, 0, s(width), s(top + kButtonHeight + kMargin)};
  AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE,
                     WS_EX_DLGMODALFRAME);
  RECT ownerFrame{};
  if (owner_) GetWindowRect(owner_, &ownerFrame);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  SetWindowPos(window, nullptr,
               ownerFrame.left + (ownerFrame.right - ownerFrame.left - w) / 2,
               ownerFrame.top + (ownerFrame.bottom - ownerFrame.top - h) / 2, w,
               h, SWP_NOZORDER);
  SetFocus(rows_.empty() || !rows_.front().editor ? ok : rows_.front().editor);
}

void DriverSettingsDialog::apply() {
  // Asked once for all rows. With an empty type the values still go to the host but are not
  // stored.
  const std::string type = driverType_ ? driverType_() : std::string();
  for (const Row &row : rows_) {
    if (!row.editor) continue;
    const std::string value = editorText(row.editor);
    // Only what differs from the value at opening is sent, so pressing OK without a change sets
    // nothing.
    if (value == row.value) continue;
    // A value the driver refuses is neither applied nor kept.
    if (BASS_ASIO_SettingSet(row.id.c_str(), value.c_str()) == 0) continue;
    if (!type.empty()) store_.save({type, row.id, value});
  }
}

LRESULT CALLBACK DriverSettingsDialog::windowProc(HWND window, UINT message,
                                                  WPARAM wParam,
                                                  LPARAM lParam) {
  // The first message that carries the creation parameter. Any that come before it find a null
  // pointer and take the default path.
  if (message == WM_NCCREATE) {
    auto *create = reinterpret_cast<CREATESTRUCTW *>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto *self = reinterpret_cast<DriverSettingsDialog *>(
      GetWindowLongPtrW(window, GWLP_USERDATA));
  // The rows' controls have id 0, so their own notifications match neither button and fall
  // through.
  if (self && message == WM_COMMAND &&
      (LOWORD(wParam) == kOk || LOWORD(wParam) == kCancel)) {
    // Must happen while the window still exists, because apply reads the texts from its editors.
    if (LOWORD(wParam) == kOk) self->apply();
    self->done_ = true;
    return 0;
  }
  if (self && message == WM_CLOSE) {
    // Ends the loop without applying. DefWindowProcW would destroy the window here, which is left
    // to run.
    self->done_ = true;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace quorvel::win32
