/*
 * Gives a measurement window its frame, font, table, status line and message handling, and leaves
 * the choice of controls, their places and the plot to the derived class. That class calls
 * createFrame first, since child and makeTable need its window and font, then makes its controls
 * and lays them out. Messages reach windowProc, which finds the object in the window's user data
 * and hands them to handleMessage; from there resizing goes to layout, owner drawing to paintPlot
 * and button clicks to clicked. Closing hides the window, so the same one can be shown again.
 */
#include "MeasurementWindow.h"

#include <commctrl.h>

#include "Dpi.h"
#include "FormColours.h"
#include "FormDesign.h"
#include "GdiPlotPainter.h"
#include "WideText.h"
#include "WindowClass.h"

namespace quorvel::win32 {

MeasurementWindow::MeasurementWindow(HINSTANCE instance, HWND owner,
                                     std::function<void()> closed)
    : instance_(instance), owner_(owner), closed_(std::move(closed)) {}

MeasurementWindow::~MeasurementWindow() {
  // The user data is cleared first: DestroyWindow sends messages, and with no object to find they
  // go to DefWindowProcW instead of to virtual methods whose derived part is already gone. The
  // font goes last, when the controls using it no longer exist.
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (font_) DeleteObject(font_);
}

int MeasurementWindow::createFrame(const wchar_t *className,
                                   const wchar_t *title, int width,
                                   int height) {
  registerWindowClass(instance_, className, windowProc);
  const int dpi = dpiOf(owner_);
  RECT frame{0, 0, scaled(width, dpi), scaled(height, dpi)};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  // `this` travels as the creation parameter, for windowProc to store at WM_NCCREATE.
  window_ = CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW,
                            CW_USEDEFAULT, CW_USEDEFAULT,
                            frame.right - frame.left, frame.bottom - frame.top,
                            owner_, nullptr, instance_, this);
  font_ = CreateFontW(scaled(kFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE,
                      FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  return dpi;
}

HWND MeasurementWindow::child(const wchar_t *className, const wchar_t *text,
                              DWORD style, int id) const {
  // Made without a size, as layout places it later. For a child window the menu argument carries
  // the id, which comes back in the low word of WM_COMMAND's wParam.
  HWND made = CreateWindowExW(
      0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window_,
      reinterpret_cast<HMENU>(INT_PTR(id)), instance_, nullptr);
  SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  return made;
}

HWND MeasurementWindow::makeTable(const wchar_t *name, int id,
                                  std::span<const Column> columns, int dpi) {
  table_ =
      child(WC_LISTVIEWW, name,
            WS_TABSTOP | LVS_REPORT | LVS_NOSORTHEADER | LVS_SINGLESEL, id);
  SendMessageW(table_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
  for (int column = 0; column < int(columns.size()); ++column) {
    LVCOLUMNW header{};
    header.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    // The cast only satisfies the struct's type: inserting a column reads the name and does not
    // write to it.
    header.pszText = const_cast<wchar_t *>(columns[column].name);
    header.cx = scaled(columns[column].width, dpi);
    header.iSubItem = column;
    SendMessageW(table_, LVM_INSERTCOLUMNW, column,
                 reinterpret_cast<LPARAM>(&header));
  }
  return table_;
}

void MeasurementWindow::fillTable(
    const std::vector<std::vector<std::string>> &rows) {
  // Redrawing is off while the rows change, so the table does not repaint for each cell.
  SendMessageW(table_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(table_, LVM_DELETEALLITEMS, 0, 0);
  for (int row = 0; row < int(rows.size()); ++row) {
    const std::vector<std::string> &cells = rows[row];
    for (int column = 0; column < int(cells.size()); ++column) {
      std::wstring text = widen(cells[column]);
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = row;
      item.iSubItem = column;
      item.pszText = text.data();
      // Column 0 inserts the row and the later columns fill it, so each row needs at least its
      // first cell. Row 2 with three cells is one insert at item 2, then two sets at subitems 1
      // and 2.
      SendMessageW(table_, column == 0 ? LVM_INSERTITEMW : LVM_SETITEMW, 0,
                   reinterpret_cast<LPARAM>(&item));
    }
  }
  SendMessageW(table_, WM_SETREDRAW, TRUE, 0);
}

void MeasurementWindow::setStatusText(const std::string &status, bool failure) {
  // Set before the text changes, because painting the status asks WM_CTLCOLORSTATIC for its
  // colour, which reads this flag.
  failure_ = failure;
  SetWindowTextW(status_, widen(status).c_str());
  InvalidateRect(status_, nullptr, TRUE);
}

void MeasurementWindow::raise() {
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
}

void MeasurementWindow::paintPlotOrBlank(
    const DRAWITEMSTRUCT &item, const std::optional<plot::Plot> &plot) {
  if (plot)
    plot::paintPlotFitted(item.hDC, item.rcItem, *plot);
  else
    FillRect(item.hDC, &item.rcItem,
             static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

LRESULT CALLBACK MeasurementWindow::windowProc(HWND window, UINT message,
                                               WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto *create = reinterpret_cast<CREATESTRUCTW *>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto *self = reinterpret_cast<MeasurementWindow *>(
      GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages that come before WM_NCCREATE, or after the destructor has cleared the user data, have
  // no object.
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  // CreateWindowExW has not returned yet, but handleMessage already passes window_ to
  // DefWindowProcW.
  if (message == WM_NCCREATE) self->window_ = window;
  return self->handleMessage(message, wParam, lParam);
}

LRESULT MeasurementWindow::handleMessage(UINT message, WPARAM wParam,
                                         LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // Without a table the controls are not made yet; the derived class lays them out itself once
      // they are.
      if (table_) layout();
      return 0;
    case WM_DRAWITEM: {
      const auto &item = *reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
      if (item.hwndItem == plot_) {
        paintPlot(item);
        return TRUE;
      }
      break;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && clicked(LOWORD(wParam))) return 0;
      break;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, failure_ ? kRed : GetSysColor(COLOR_BTNTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      // The system owns this brush, so nobody here deletes it.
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
