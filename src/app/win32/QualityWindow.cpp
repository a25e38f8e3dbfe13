#include "QualityWindow.h"

#include <commctrl.h>

#include "Dpi.h"
#include "FormColours.h"
#include "FormDesign.h"
#include "QualityTable.h"
#include "WideText.h"

namespace quorvel::win32 {

namespace {

constexpr wchar_t kClassName[] = L"QuorvelQuality";
constexpr int kWidth = 620, kHeight = 360;  // design pixels
constexpr int kMargin = 8, kStatusHeight = 17, kProgressHeight = 15;
// Ids, for whatever reaches the dialog's controls from outside.
constexpr int kStatusId = 1, kTableId = 2, kProgressId = 3;

const wchar_t *const kColumns[] = {L"Figure", L"Value", L"Unit",
                                   L"Band",   L"Limit", L"Result"};
constexpr int kColumnWidths[] = {170, 80, 50, 150, 80, 60};

}  // namespace

QualityWindow::QualityWindow(HINSTANCE instance, HWND owner,
                             std::function<void()> closed)
    : instance_(instance), owner_(owner), closed_(std::move(closed)) {}

QualityWindow::~QualityWindow() {
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (font_) DeleteObject(font_);
}

void QualityWindow::create() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance_;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);
  const int dpi = dpiOf(owner_);
  RECT frame{0, 0, scaled(kWidth, dpi), scaled(kHeight, dpi)};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  window_ = CreateWindowExW(0, kClassName, L"Quorvel quality",
                            WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                            frame.right - frame.left, frame.bottom - frame.top,
                            owner_, nullptr, instance_, this);
  font_ = CreateFontW(scaled(kFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE,
                      FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  const auto child = [this](const wchar_t *cls, const wchar_t *text,
                            DWORD style, int id) {
    HWND made = CreateWindowExW(
        0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window_,
        reinterpret_cast<HMENU>(INT_PTR(id)), instance_, nullptr);
    SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return made;
  };
  table_ = child(WC_LISTVIEWW, L"Quality figures",
                 WS_TABSTOP | LVS_REPORT | LVS_NOSORTHEADER | LVS_SINGLESEL,
                 kTableId);
  progress_ = child(PROGRESS_CLASSW, L"Progress", 0, kProgressId);
  status_ = child(WC_STATICW, L"", SS_NOPREFIX, kStatusId);
  SendMessageW(progress_, PBM_SETRANGE32, 0, 100);
  SendMessageW(table_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
  for (int column = 0; column < int(std::size(kColumns)); ++column) {
    LVCOLUMNW header{};
    header.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    header.pszText = const_cast<wchar_t *>(kColumns[column]);
    header.cx = scaled(kColumnWidths[column], dpi);
    header.iSubItem = column;
    SendMessageW(table_, LVM_INSERTCOLUMNW, column,
                 reinterpret_cast<LPARAM>(&header));
  }
  layout();
}

void QualityWindow::layout() {
  RECT client{};
  GetClientRect(window_, &client);
  const int dpi = dpiOf(window_);
  const int margin = scaled(kMargin, dpi);
  const int statusHeight = scaled(kStatusHeight, dpi);
  const int progressHeight = scaled(kProgressHeight, dpi);
  const int width = client.right - 2 * margin;
  const int statusTop = client.bottom - margin - statusHeight;
  const int progressTop = statusTop - margin / 2 - progressHeight;
  MoveWindow(table_, margin, margin, width, progressTop - 2 * margin, TRUE);
  MoveWindow(progress_, margin, progressTop, width, progressHeight, TRUE);
  MoveWindow(status_, margin, statusTop, width, statusHeight, TRUE);
}

void QualityWindow::open(const std::string &status) {
  if (!window_) create();
  SendMessageW(table_, LVM_DELETEALLITEMS, 0, 0);
  showStatus(status, 0, false);
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
}

void QualityWindow::showStatus(const std::string &status, int percent,
                               bool failure) {
  if (!window_) return;
  failure_ = failure;
  SetWindowTextW(status_, widen(status).c_str());
  SendMessageW(progress_, PBM_SETPOS, percent < 0 ? 0 : percent, 0);
  InvalidateRect(status_, nullptr, TRUE);
}

void QualityWindow::showReport(const probe::QualityReport &report) {
  if (!window_) return;
  SendMessageW(table_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(table_, LVM_DELETEALLITEMS, 0, 0);
  int row = 0;
  for (const probe::QualityRow &figure : probe::qualityRows(report)) {
    const std::string cells[] = {figure.figure, figure.value, figure.unit,
                                 figure.band,   figure.limit, figure.result};
    for (int column = 0; column < int(std::size(cells)); ++column) {
      std::wstring text = widen(cells[column]);
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = row;
      item.iSubItem = column;
      item.pszText = text.data();
      SendMessageW(table_, column == 0 ? LVM_INSERTITEMW : LVM_SETITEMW, 0,
                   reinterpret_cast<LPARAM>(&item));
    }
    ++row;
  }
  SendMessageW(table_, WM_SETREDRAW, TRUE, 0);
}

LRESULT CALLBACK QualityWindow::windowProc(HWND window, UINT message,
                                           WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto *create = reinterpret_cast<CREATESTRUCTW *>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto *self = reinterpret_cast<QualityWindow *>(
      GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCCREATE) self->window_ = window;
  return self->handleMessage(message, wParam, lParam);
}

LRESULT QualityWindow::handleMessage(UINT message, WPARAM wParam,
                                     LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (table_) layout();
      return 0;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, failure_ ? kRed : GetSysColor(COLOR_BTNTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CLOSE:
      // Kept for the next run: hidden, not destroyed.
      ShowWindow(window_, SW_HIDE);
      if (closed_) closed_();
      return 0;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace quorvel::win32
