#include "SweepWindow.h"

#include <commctrl.h>

#include "Dpi.h"
#include "FormColours.h"
#include "FormDesign.h"
#include "NumberText.h"
#include "UserLocale.h"
#include "WideText.h"

namespace quorvel::win32 {

namespace {

constexpr wchar_t kClassName[] = L"QuorvelSweep";
constexpr int kWidth = 520, kHeight = 320;  // design pixels
constexpr int kMargin = 8, kStatusHeight = 17;
// Ids, for whatever reaches the dialog's controls from outside.
constexpr int kStatusId = 1, kTableId = 2;

const wchar_t *const kColumns[] = {L"Buffer",   L"Frames", L"Measured",
                                   L"Reported", L"Extra",  L"Runs"};
constexpr int kColumnWidths[] = {60, 60, 110, 80, 90, 50};

}  // namespace

SweepWindow::SweepWindow(HINSTANCE instance, HWND owner,
                         std::function<void()> closed)
    : instance_(instance),
      owner_(owner),
      closed_(std::move(closed)),
      decimalPoint_(userDecimalPoint()) {}

SweepWindow::~SweepWindow() {
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (font_) DeleteObject(font_);
}

void SweepWindow::create() {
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
  window_ = CreateWindowExW(0, kClassName, L"Quorvel sweep",
                            WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                            frame.right - frame.left, frame.bottom - frame.top,
                            owner_, nullptr, instance_, this);
  font_ = CreateFontW(scaled(kFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE,
                      FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  status_ = CreateWindowExW(
      0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 0, 0, 0,
      window_, reinterpret_cast<HMENU>(kStatusId), instance_, nullptr);
  table_ =
      CreateWindowExW(0, WC_LISTVIEWW, L"Sizes measured",
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT |
                          LVS_NOSORTHEADER | LVS_SINGLESEL,
                      0, 0, 0, 0, window_, reinterpret_cast<HMENU>(kTableId),
                      instance_, nullptr);
  SendMessageW(status_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  SendMessageW(table_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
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

void SweepWindow::layout() {
  RECT client{};
  GetClientRect(window_, &client);
  const int dpi = dpiOf(window_);
  const int margin = scaled(kMargin, dpi);
  const int statusHeight = scaled(kStatusHeight, dpi);
  MoveWindow(table_, margin, margin, client.right - 2 * margin,
             client.bottom - 3 * margin - statusHeight, TRUE);
  MoveWindow(status_, margin, client.bottom - margin - statusHeight,
             client.right - 2 * margin, statusHeight, TRUE);
}

void SweepWindow::open(const std::string &status) {
  if (!window_) create();
  SendMessageW(table_, LVM_DELETEALLITEMS, 0, 0);
  showStatus(status, false);
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
}

void SweepWindow::showStatus(const std::string &status, bool failure) {
  if (!window_) return;
  failure_ = failure;
  SetWindowTextW(status_, widen(status).c_str());
  InvalidateRect(status_, nullptr, TRUE);
}

void SweepWindow::showReport(const probe::LatencyReport &report) {
  if (!window_) return;
  const auto figure = [this](double value, int decimals) {
    std::string text = probe::fixed(value, decimals);
    if (const std::size_t at = text.find('.'); at != std::string::npos)
      text.replace(at, 1, decimalPoint_);
    return text;
  };
  SendMessageW(table_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(table_, LVM_DELETEALLITEMS, 0, 0);
  int row = 0;
  for (const probe::BufferMeasurement &buffer : report.buffers) {
    const std::string cells[] = {
        std::to_string(buffer.requestedFrames),
        buffer.started ? std::to_string(buffer.frames) : "-",
        buffer.measured.count > 0 ? figure(buffer.measured.mean, 3) : "-",
        std::to_string(buffer.reportedTotal()),
        buffer.extra.count > 0 ? figure(buffer.extra.mean, 3) : "-",
        std::to_string(buffer.measured.count)};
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

LRESULT CALLBACK SweepWindow::windowProc(HWND window, UINT message,
                                         WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto *create = reinterpret_cast<CREATESTRUCTW *>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto *self =
      reinterpret_cast<SweepWindow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCCREATE) self->window_ = window;
  return self->handleMessage(message, wParam, lParam);
}

LRESULT SweepWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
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
      // Kept for the next sweep: hidden, not destroyed.
      ShowWindow(window_, SW_HIDE);
      if (closed_) closed_();
      return 0;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace quorvel::win32
