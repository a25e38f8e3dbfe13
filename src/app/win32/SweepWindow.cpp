#include "SweepWindow.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Dpi.h"
#include "FormColours.h"
#include "FormDesign.h"
#include "GdiPlotPainter.h"
#include "LatencyWriters.h"
#include "NumberText.h"
#include "PngWriter.h"
#include "SweepPlot.h"
#include "UserLocale.h"
#include "WideText.h"

namespace quorvel::win32 {

namespace {

constexpr wchar_t kClassName[] = L"QuorvelSweep";
constexpr int kWidth = 640, kHeight = 600;  // design pixels
constexpr int kMargin = 8, kStatusHeight = 17;
constexpr int kTableHeight = 130, kButtonWidth = 80, kButtonHeight = 23;
// Ids, for whatever reaches the dialog's controls from outside.
constexpr int kStatusId = 1, kTableId = 2, kPlotId = 3, kSavePngId = 4,
              kSaveCsvId = 5;
// Names a folder a save writes sweep.png or sweep.csv into, in place of
// asking: for tests driving the dialog from another process.
constexpr wchar_t kSaveFolderVariable[] = L"QUORVEL_TEST_SAVE_FOLDER";

// The common dialogs' library is loaded with the first save, not with the
// program: it brings the shell and the print spooler along, and every
// start-up would load them. Null when it cannot be loaded.
using SaveDialog = BOOL(WINAPI *)(OPENFILENAMEW *);
SaveDialog saveDialog() {
  static const SaveDialog found = [] {
    HMODULE library = LoadLibraryW(L"comdlg32.dll");
    return library ? reinterpret_cast<SaveDialog>(reinterpret_cast<void *>(
                         GetProcAddress(library, "GetSaveFileNameW")))
                   : nullptr;
  }();
  return found;
}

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
  plot_ = CreateWindowExW(
      0, WC_STATICW, L"Sweep plot", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 0, 0,
      0, 0, window_, reinterpret_cast<HMENU>(kPlotId), instance_, nullptr);
  const auto button = [this](const wchar_t *text, int id) {
    return CreateWindowExW(
        0, WC_BUTTONW, text,
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 0, 0,
        0, 0, window_, reinterpret_cast<HMENU>(id), instance_, nullptr);
  };
  savePng_ = button(L"Save PNG...", kSavePngId);
  saveCsv_ = button(L"Save CSV...", kSaveCsvId);
  for (HWND child : {status_, table_, savePng_, saveCsv_})
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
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
  const int tableHeight = scaled(kTableHeight, dpi);
  const int buttonWidth = scaled(kButtonWidth, dpi);
  const int buttonHeight = scaled(kButtonHeight, dpi);
  const int width = client.right - 2 * margin;
  // From the bottom up: buttons with the status beside them, the table,
  // and the plot taking what is left.
  const int buttonsTop = client.bottom - margin - buttonHeight;
  const int tableTop = buttonsTop - margin - tableHeight;
  MoveWindow(plot_, margin, margin, width, std::max(0, tableTop - 2 * margin),
             TRUE);
  MoveWindow(table_, margin, tableTop, width, tableHeight, TRUE);
  MoveWindow(savePng_, margin, buttonsTop, buttonWidth, buttonHeight, TRUE);
  MoveWindow(saveCsv_, 2 * margin + buttonWidth, buttonsTop, buttonWidth,
             buttonHeight, TRUE);
  const int statusLeft = 3 * margin + 2 * buttonWidth;
  MoveWindow(
      status_, statusLeft, buttonsTop + (buttonHeight - statusHeight) / 2,
      std::max(0, int(client.right) - margin - statusLeft), statusHeight, TRUE);
}

void SweepWindow::paintPlot(const DRAWITEMSTRUCT &item) const {
  if (report_)
    plot::paintPlotFitted(item.hDC, item.rcItem, probe::sweepPlot(*report_));
  else
    FillRect(item.hDC, &item.rcItem,
             static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

void SweepWindow::save(bool png) {
  if (!report_) return;
  const wchar_t *const fileName = png ? L"sweep.png" : L"sweep.csv";
  wchar_t path[MAX_PATH] = {};
  const DWORD folder =
      GetEnvironmentVariableW(kSaveFolderVariable, path, MAX_PATH - 16);
  if (folder > 0 && folder < MAX_PATH - 16) {
    wcscat(path, L"\\");
    wcscat(path, fileName);
  } else {
    wcscpy(path, fileName);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    dialog.lpstrFilter =
        png ? L"PNG image (*.png)\0*.png\0" : L"CSV table (*.csv)\0*.csv\0";
    dialog.lpstrDefExt = png ? L"png" : L"csv";
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH;
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    const SaveDialog ask = saveDialog();
    if (!ask) {
      showStatus("Could not open the save dialog", true);
      return;
    }
    if (!ask(&dialog)) return;  // cancelled
  }
  std::string error;
  if (png) {
    error = plot::writePng(path, plot::plotPixels(probe::sweepPlot(*report_)));
  } else {
    const std::string csv = probe::latencyCsv(*report_);
    FILE *file = _wfopen(path, L"wb");
    if (!file)
      error =
          std::string("cannot open it for writing: ") + std::strerror(errno);
    else if (std::fwrite(csv.data(), 1, csv.size(), file) != csv.size() ||
             std::fclose(file) != 0)
      error = "cannot write all of it";
  }
  const std::string name = narrow(path);
  if (error.empty())
    showStatus("Saved " + name, false);
  else
    showStatus("Could not save " + name + ": " + error, true);
}

void SweepWindow::open(const std::string &status) {
  if (!window_) create();
  SendMessageW(table_, LVM_DELETEALLITEMS, 0, 0);
  report_.reset();
  EnableWindow(savePng_, FALSE);
  EnableWindow(saveCsv_, FALSE);
  InvalidateRect(plot_, nullptr, FALSE);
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
  report_ = report;
  EnableWindow(savePng_, TRUE);
  EnableWindow(saveCsv_, TRUE);
  InvalidateRect(plot_, nullptr, FALSE);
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
    case WM_DRAWITEM:
      if (wParam == kPlotId) {
        paintPlot(*reinterpret_cast<const DRAWITEMSTRUCT *>(lParam));
        return TRUE;
      }
      break;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED &&
          (LOWORD(wParam) == kSavePngId || LOWORD(wParam) == kSaveCsvId)) {
        save(LOWORD(wParam) == kSavePngId);
        return 0;
      }
      break;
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
