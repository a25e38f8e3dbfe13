/*
 * Shows a latency sweep and saves it as a picture or a table. open creates the window once, clears
 * the previous report and disables saving; showReport fills the table, keeps a copy of the report
 * and enables saving. That copy, report_, is the source for both the plot and the saved files, so
 * neither depends on the caller's report afterwards. Results of a save appear in the same status
 * line as the sweep's own progress.
 */
#include "SweepWindow.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Dpi.h"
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
// The lookup runs once and its result is kept, a failure included, so a later save does not try
// again. The library is never freed, as the pointer into it stays in use.
SaveDialog saveDialog() {
  static const SaveDialog found = [] {
    HMODULE library = LoadLibraryW(L"comdlg32.dll");
    return library ? reinterpret_cast<SaveDialog>(reinterpret_cast<void *>(
                         GetProcAddress(library, "GetSaveFileNameW")))
                   : nullptr;
  }();
  return found;
}

constexpr MeasurementWindow::Column kColumns[] = {
    {L"Buffer", 60},   {L"Frames", 60}, {L"Measured", 110},
    {L"Reported", 80}, {L"Extra", 90},  {L"Runs", 50}};

}  // namespace

// The decimal point is read once here, so a change of the user's locale shows only in a window
// made later.
SweepWindow::SweepWindow(HINSTANCE instance, HWND owner,
                         std::function<void()> closed)
    : MeasurementWindow(instance, owner, std::move(closed)),
      decimalPoint_(userDecimalPoint()) {}

void SweepWindow::create() {
  const int dpi = createFrame(kClassName, L"Quorvel sweep", kWidth, kHeight);
  // Creation order sets the tab order: the table, then the two buttons, which start disabled
  // because there is nothing to save yet.
  status_ = child(WC_STATICW, L"", SS_NOPREFIX, kStatusId);
  makeTable(L"Sizes measured", kTableId, kColumns, dpi);
  plot_ = child(WC_STATICW, L"Sweep plot", SS_OWNERDRAW, kPlotId);
  const DWORD button = WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON;
  savePng_ = child(WC_BUTTONW, L"Save PNG...", button, kSavePngId);
  saveCsv_ = child(WC_BUTTONW, L"Save CSV...", button, kSaveCsvId);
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
  // Unscaled, a client area of 640 by 600 puts the buttons at 600 - 8 - 23 = 569 and the table at
  // 569 - 8 - 130 = 431, leaving the plot 431 - 16 = 415 high.
  const int tableTop = buttonsTop - margin - tableHeight;
  MoveWindow(plot_, margin, margin, width, std::max(0, tableTop - 2 * margin),
             TRUE);
  MoveWindow(table_, margin, tableTop, width, tableHeight, TRUE);
  MoveWindow(savePng_, margin, buttonsTop, buttonWidth, buttonHeight, TRUE);
  MoveWindow(saveCsv_, 2 * margin + buttonWidth, buttonsTop, buttonWidth,
             buttonHeight, TRUE);
  // Three margins and two buttons: 24 + 160 = 184 unscaled, which leaves the status 640 - 8 - 184
  // = 448 wide. It is centred on the buttons' height, 3 below their top.
  const int statusLeft = 3 * margin + 2 * buttonWidth;
  MoveWindow(
      status_, statusLeft, buttonsTop + (buttonHeight - statusHeight) / 2,
      std::max(0, int(client.right) - margin - statusLeft), statusHeight, TRUE);
}

void SweepWindow::paintPlot(const DRAWITEMSTRUCT &item) const {
  // The plot is built again from report_ at each paint, so only the report has to be kept.
  paintPlotOrBlank(
      item, report_ ? std::optional(probe::sweepPlot(*report_)) : std::nullopt);
}

bool SweepWindow::clicked(int id) {
  if (id != kSavePngId && id != kSaveCsvId) return false;
  save(id == kSavePngId);
  return true;
}

void SweepWindow::save(bool png) {
  if (!report_) return;
  const wchar_t *const fileName = png ? L"sweep.png" : L"sweep.csv";
  wchar_t path[MAX_PATH] = {};
  const DWORD folder =
      GetEnvironmentVariableW(kSaveFolderVariable, path, MAX_PATH - 16);
  // 0 means the variable is unset or empty, and a value too long returns the size it would need,
  // which fails the upper bound. The 16 characters held back leave room for the backslash, the
  // file name and the terminator: 243 + 1 + 9 + 1 = 254 of 260.
  if (folder > 0 && folder < MAX_PATH - 16) {
    wcscat(path, L"\\");
    wcscat(path, fileName);
  } else {
    // The dialog reads its suggested name from this buffer and writes the chosen path back into
    // it.
    wcscpy(path, fileName);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    // Each filter list must end in two nulls: one is written out, the other is the literal's own
    // terminator.
    dialog.lpstrFilter =
        png ? L"PNG image (*.png)\0*.png\0" : L"CSV table (*.csv)\0*.csv\0";
    dialog.lpstrDefExt = png ? L"png" : L"csv";
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH;
    // OFN_NOCHANGEDIR keeps the process's current directory as it was, wherever the user browses.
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
    // Binary mode writes the CSV's line ends as they are, with no translation.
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
  // Dropped before the repaint asked for below, so that paintPlot finds no report and fills the
  // area white.
  report_.reset();
  EnableWindow(savePng_, FALSE);
  EnableWindow(saveCsv_, FALSE);
  InvalidateRect(plot_, nullptr, FALSE);
  showStatus(status, false);
  raise();
}

void SweepWindow::showStatus(const std::string &status, bool failure) {
  if (!window_) return;
  setStatusText(status, failure);
}

void SweepWindow::showReport(const probe::LatencyReport &report) {
  if (!window_) return;
  // Puts the user's decimal point in place of the dot: with a comma, 5.333 reads 5,333. Only the
  // table uses it; the CSV is made from the report itself.
  const auto figure = [this](double value, int decimals) {
    std::string text = probe::fixed(value, decimals);
    if (const std::size_t at = text.find('.'); at != std::string::npos)
      text.replace(at, 1, decimalPoint_);
    return text;
  };
  // Six cells a row, in the order of kColumns. A size that did not start and has no runs shows "-"
  // for its frames and both means, and 0 for its runs.
  std::vector<std::vector<std::string>> rows;
  for (const probe::BufferMeasurement &buffer : report.buffers)
    rows.push_back(
        {std::to_string(buffer.requestedFrames),
         buffer.started ? std::to_string(buffer.frames) : "-",
         buffer.measured.count > 0 ? figure(buffer.measured.mean, 3) : "-",
         std::to_string(buffer.reportedTotal()),
         buffer.extra.count > 0 ? figure(buffer.extra.mean, 3) : "-",
         std::to_string(buffer.measured.count)});
  fillTable(rows);
  // Stored before the buttons are enabled and the plot is repainted, as save and paintPlot both
  // read it.
  report_ = report;
  EnableWindow(savePng_, TRUE);
  EnableWindow(saveCsv_, TRUE);
  InvalidateRect(plot_, nullptr, FALSE);
}

}  // namespace quorvel::win32
