/*
 * Shows one quality run at a time: open clears the previous run and brings the window up,
 * showStatus follows the progress, and showReport fills in the plots and the table. The window is
 * made on the first open and reused afterwards; until then showStatus and showReport do nothing.
 * Both plots are kept, and showSpectrum_ decides which one paintPlot draws. choose is the one
 * place that changes this flag, so the radio buttons and the plot stay in step.
 */
#include "QualityWindow.h"

#include <commctrl.h>

#include <algorithm>

#include "Dpi.h"
#include "QualityPlots.h"
#include "QualityTable.h"

namespace quorvel::win32 {

namespace {

constexpr wchar_t kClassName[] = L"QuorvelQuality";
constexpr int kWidth = 620, kHeight = 640;  // design pixels
constexpr int kMargin = 8, kStatusHeight = 17, kProgressHeight = 15;
constexpr int kTableHeight = 170, kChoiceWidth = 90, kChoiceHeight = 20;
// Ids, for whatever reaches the dialog's controls from outside.
constexpr int kStatusId = 1, kTableId = 2, kProgressId = 3, kPlotId = 4,
              kResponseId = 5, kSpectrumId = 6;

constexpr MeasurementWindow::Column kColumns[] = {
    {L"Figure", 170}, {L"Value", 80}, {L"Unit", 50},
    {L"Band", 150},   {L"Limit", 80}, {L"Result", 60}};

}  // namespace

QualityWindow::QualityWindow(HINSTANCE instance, HWND owner,
                             std::function<void()> closed)
    : MeasurementWindow(instance, owner, std::move(closed)) {}

void QualityWindow::create() {
  const int dpi = createFrame(kClassName, L"Quorvel quality", kWidth, kHeight);
  // The order of creation is the tab order. WS_GROUP on the first radio button starts the group
  // that the second belongs to, so checking one by a click unchecks the other.
  plot_ = child(WC_STATICW, L"Quality plot", SS_OWNERDRAW, kPlotId);
  response_ = child(WC_BUTTONW, L"Response",
                    WS_TABSTOP | WS_GROUP | WS_DISABLED | BS_AUTORADIOBUTTON,
                    kResponseId);
  spectrum_ = child(WC_BUTTONW, L"Spectrum", WS_DISABLED | BS_AUTORADIOBUTTON,
                    kSpectrumId);
  SendMessageW(response_, BM_SETCHECK, BST_CHECKED, 0);
  makeTable(L"Quality figures", kTableId, kColumns, dpi);
  progress_ = child(PROGRESS_CLASSW, L"Progress", 0, kProgressId);
  status_ = child(WC_STATICW, L"", SS_NOPREFIX, kStatusId);
  SendMessageW(progress_, PBM_SETRANGE32, 0, 100);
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
  // Unscaled, a client area 640 high puts the status at 640 - 8 - 17 = 615, the progress bar at
  // 615 - 4 - 15 = 596, the table at 596 - 8 - 170 = 418 and the choice at 418 - 8 - 20 = 390. The
  // plot gets 390 - 16 = 374, and never less than 0 in a small window.
  const int statusTop = client.bottom - margin - statusHeight;
  const int progressTop = statusTop - margin / 2 - progressHeight;
  // From the bottom up: status, progress, the table, the plot's choice,
  // and the plot taking what is left.
  const int tableTop = progressTop - margin - scaled(kTableHeight, dpi);
  const int choiceHeight = scaled(kChoiceHeight, dpi);
  const int choiceTop = tableTop - margin - choiceHeight;
  const int choiceWidth = scaled(kChoiceWidth, dpi);
  MoveWindow(plot_, margin, margin, width, std::max(0, choiceTop - 2 * margin),
             TRUE);
  MoveWindow(response_, margin, choiceTop, choiceWidth, choiceHeight, TRUE);
  MoveWindow(spectrum_, margin + choiceWidth, choiceTop, choiceWidth,
             choiceHeight, TRUE);
  MoveWindow(table_, margin, tableTop, width, progressTop - margin - tableTop,
             TRUE);
  MoveWindow(progress_, margin, progressTop, width, progressHeight, TRUE);
  MoveWindow(status_, margin, statusTop, width, statusHeight, TRUE);
}

void QualityWindow::open(const std::string &status) {
  if (!window_) create();
  SendMessageW(table_, LVM_DELETEALLITEMS, 0, 0);
  // Both plots are dropped before choose repaints, so the plot area turns white rather than
  // showing the last run.
  responsePlot_.reset();
  spectrumPlot_.reset();
  EnableWindow(response_, FALSE);
  EnableWindow(spectrum_, FALSE);
  choose(false);
  showStatus(status, 0, false);
  raise();
}

void QualityWindow::showStatus(const std::string &status, int percent,
                               bool failure) {
  if (!window_) return;
  setStatusText(status, failure);
  // A negative percent shows as an empty bar: -1 becomes 0, while 42 stays 42.
  SendMessageW(progress_, PBM_SETPOS, percent < 0 ? 0 : percent, 0);
}

void QualityWindow::paintPlot(const DRAWITEMSTRUCT &item) const {
  paintPlotOrBlank(item, showSpectrum_ ? spectrumPlot_ : responsePlot_);
}

bool QualityWindow::clicked(int id) {
  // Returning false leaves the click to the default handling in the base class.
  if (id != kResponseId && id != kSpectrumId) return false;
  choose(id == kSpectrumId);
  return true;
}

void QualityWindow::choose(bool spectrum) {
  showSpectrum_ = spectrum;
  // Both buttons are set here because open and showReport choose from code, without a click.
  // BM_SETCHECK sends no BN_CLICKED, so this does not come back through clicked.
  SendMessageW(response_, BM_SETCHECK, spectrum ? BST_UNCHECKED : BST_CHECKED,
               0);
  SendMessageW(spectrum_, BM_SETCHECK, spectrum ? BST_CHECKED : BST_UNCHECKED,
               0);
  InvalidateRect(plot_, nullptr, FALSE);
}

void QualityWindow::showReport(const probe::QualityReport &report) {
  if (!window_) return;
  responsePlot_ = probe::responsePlot(report);
  spectrumPlot_ = probe::spectrumPlot(report);
  // A button is usable only if its plot exists. With neither plot both stay disabled, and the
  // response is chosen and painted white.
  EnableWindow(response_, responsePlot_.has_value());
  EnableWindow(spectrum_, spectrumPlot_.has_value());
  // The response where there is one; else whatever the run measured.
  choose(!responsePlot_ && spectrumPlot_);
  std::vector<std::vector<std::string>> rows;
  for (const probe::QualityRow &figure : probe::qualityRows(report))
    rows.push_back({figure.figure, figure.value, figure.unit, figure.band,
                    figure.limit, figure.result});
  fillTable(rows);
}

}  // namespace quorvel::win32
