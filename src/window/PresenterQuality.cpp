// The quality figures measured from the window: the selected output to the
// selected input of the selected device, through the session quorvel-probe's
// quality command runs, off the window's thread, shown in the quality
// dialog as it goes. Like Measure: a relay is stopped first, and whatever
// else needs the device ends the run first.
#include <cctype>

#include "Presenter.h"
#include "QualityJob.h"
#include "QualityLines.h"

using quorvel::probe::QualityOutcome;
using quorvel::probe::QualityRequest;

namespace quorvel::window {

namespace {

const std::string kNone = "<none>";

std::string quoted(const std::string &text) { return '"' + text + '"'; }

// The share of the bar each part of the run takes: the round trips are
// quick, the program's audio is the bulk, its analysis a moment.
constexpr int kRoundTripsPercent = 10;
constexpr int kPlayedPercent = 95;

}  // namespace

bool Presenter::measuringQuality() const {
  return qualityJob_ && qualityJob_->running();
}

void Presenter::qualityClicked() {
  if (deferWhileOpening([this] { qualityClicked(); })) return;
  if (measuring()) return;
  stopRelayIfBroughtUp();

  const ListState &devices = list(ChannelList::devices);
  const ListState &inputs = list(ChannelList::inputs);
  const ListState &outputs = list(ChannelList::outputs);
  addLog("Measure quality on " + quoted(devices.selectedText(kNone)) +
             " from Out = " + quoted(outputs.selectedText(kNone)) +
             " to In = " + quoted(inputs.selectedText(kNone)) + "...",
         LogColour::silver);
  const auto missing = [this](const char *what) {
    addLog(std::string(". Quality not measured : no ") + what + " selected",
           LogColour::red);
  };
  if (devices.selected < 0 || !devices.enabled) return missing("device");
  if (outputs.selected < 0 || !outputs.enabled) return missing("output");
  if (inputs.selected < 0 || !inputs.enabled) return missing("input");

  if (!qualityJob_)
    qualityJob_ = std::make_unique<QualityJob>(
        view_, QualityJob::Events{
                   [this](const std::string &stage) { qualityStage(stage); },
                   [this](int percent) { qualityPlayed(percent); },
                   [this](const QualityOutcome &outcome) {
                     qualityFinished(outcome);
                   }});
  qualityRoundTrips_ = 0;
  view_.openQuality("Opening " + devices.selectedText(kNone) + "...");

  // The session opens the device itself: discovery's hold on it goes.
  BASS_ASIO_Stop();
  BASS_ASIO_Free();
  QualityRequest request;
  request.device = std::to_string(devices.selected);
  request.outputs = {outputs.selected};
  request.inputs = {inputs.selected};
  request.selection = qualitySelection_;
  request.version = QUORVEL_VERSION;
  qualityJob_->start(std::move(request));
  view_.showMeasureControls(
      {"Measuring...", "Press to cancel the measurement", false, false});
}

void Presenter::qualityClosed() {
  if (measuringQuality()) endMeasurement();
}

void Presenter::qualityStage(const std::string &stage) {
  // One stage for the loop's round trip, then the program.
  const bool roundTrip = stage.rfind("round trip", 0) == 0;
  const int percent = roundTrip ? kRoundTripsPercent * qualityRoundTrips_++ / 2
                                : kRoundTripsPercent;
  std::string status = stage;
  if (!status.empty())
    status[0] = char(std::toupper(static_cast<unsigned char>(status[0])));
  qualityStatus_ = status;
  view_.showQualityStatus(status + "...", percent, false);
}

void Presenter::qualityPlayed(int percent) {
  if (percent >= 100) {
    view_.showQualityStatus("Analysing...", kPlayedPercent, false);
    return;
  }
  view_.showQualityStatus(
      qualityStatus_ + "...",
      kRoundTripsPercent +
          (kPlayedPercent - kRoundTripsPercent) * percent / 100,
      false);
}

void Presenter::qualityFinished(const QualityOutcome &outcome) {
  if (!outcome.refused.empty()) {
    addLog(". Quality not measured : " + outcome.refused, LogColour::red);
    view_.showQualityStatus(outcome.refused, 0, true);
  } else {
    const probe::QualityReport &report = outcome.report;
    addLog(qualityLine(report, figures_), LogColour::yellow);
    view_.showQualityReport(report);
    const bool failed = report.verdict.status != probe::ExitStatus::pass;
    view_.showQualityStatus(failed
                                ? report.verdict.reason
                                : "Measured in " +
                                      figures_.fixed(report.roundTripSeconds +
                                                         report.playingSeconds +
                                                         report.analysisSeconds,
                                                     1) +
                                      " s",
                            100, failed);
  }
  view_.showMeasureControls({"Measure", "", true, true});
  reopenSelectedDevice();
}

}  // namespace quorvel::window
