// The round trip measured from the window: the selected output to the
// selected input of the selected device, through the session quorvel-probe
// runs, on a thread of the measurement's own so the window keeps answering.
// Relay and measurement never run at once: Measure stops a relay with the
// Stop sequence first, and whatever else needs the device (Start, Stop, a
// device selection, the panel, closing) ends a measurement first.
#include <optional>

#include "DeviceOpening.h"
#include "MeasurementJob.h"
#include "Presenter.h"
#include "QualityJob.h"
#include "RoundTripLines.h"

using quorvel::probe::LatencyReport;
using quorvel::probe::RoundTripOutcome;
using quorvel::probe::RoundTripRequest;

namespace quorvel::window {

namespace {

const std::string kNone = "<none>";

// A log line (". Server buffer size ...") as the end of a sentence.
std::string asClause(const std::string &line) {
  std::string clause = line.size() > 2 ? line.substr(2) : std::string();
  if (!clause.empty() && clause[0] >= 'A' && clause[0] <= 'Z')
    clause[0] = char(clause[0] - 'A' + 'a');
  return clause;
}

std::string quoted(const std::string &text) { return '"' + text + '"'; }

const MeasureControls kIdleControls{"Measure", "", true, true};
const MeasureControls kMeasuringControls{
    "Measuring...", "Press to cancel the measurement", false, false};

}  // namespace

bool Presenter::measuring() const {
  return (measureJob_ && measureJob_->running()) || measuringQuality();
}

void Presenter::measureClicked() {
  if (deferWhileOpening([this] { measureClicked(); })) return;
  if (measuring()) {
    endMeasurement();
    return;
  }
  startMeasurement(false);
}

void Presenter::sweepClicked() {
  if (deferWhileOpening([this] { sweepClicked(); })) return;
  if (measuring()) return;
  startMeasurement(true);
}

void Presenter::sweepClosed() {
  if (measuringSweep_) endMeasurement();
}

void Presenter::startMeasurement(bool sweep) {
  stopRelayIfBroughtUp();

  const ListState &devices = list(ChannelList::devices);
  const ListState &inputs = list(ChannelList::inputs);
  const ListState &outputs = list(ChannelList::outputs);
  addLog(
      std::string(sweep ? "Sweep round trip on " : "Measure round trip on ") +
          quoted(devices.selectedText(kNone)) +
          " from Out = " + quoted(outputs.selectedText(kNone)) +
          " to In = " + quoted(inputs.selectedText(kNone)) + "...",
      LogColour::silver);
  // A list that shows a notice in place of channels has none to measure.
  const auto missing = [this](const char *what) {
    addLog(std::string(". Round trip not measured : no ") + what + " selected",
           LogColour::red);
  };
  if (devices.selected < 0 || !devices.enabled) return missing("device");
  if (outputs.selected < 0 || !outputs.enabled) return missing("output");
  if (inputs.selected < 0 || !inputs.enabled) return missing("input");

  if (!measureJob_)
    measureJob_ = std::make_unique<MeasurementJob>(
        view_,
        MeasurementJob::Events{
            [this](int frames, std::size_t index, std::size_t count) {
              measurementStarting(frames, index, count);
            },
            [this](const LatencyReport &report) { sizesMeasured(report); },
            [this](const RoundTripOutcome &outcome) {
              measurementFinished(outcome);
            }});
  measuringSweep_ = sweep;
  sizesLogged_ = 0;
  if (sweep) view_.openSweep("Opening " + devices.selectedText(kNone) + "...");

  // The session opens the device itself: discovery's hold on it goes.
  BASS_ASIO_Stop();
  BASS_ASIO_Free();
  RoundTripRequest request;
  request.device = std::to_string(devices.selected);
  request.output = outputs.selected;
  request.input = inputs.selected;
  request.sweep = sweep;  // else the preferred size, as Start takes
  measureJob_->start(std::move(request));
  view_.showMeasureControls(kMeasuringControls);
}

void Presenter::measurementStarting(int frames, std::size_t index,
                                    std::size_t count) {
  if (measuringSweep_)
    view_.showSweepStatus(
        "Measuring " + Figures::count(frames) + " frames (" +
            Figures::count(static_cast<long long>(index + 1)) + " of " +
            Figures::count(static_cast<long long>(count)) + ")...",
        false);
}

void Presenter::sizesMeasured(const LatencyReport &report) {
  for (; sizesLogged_ < report.buffers.size(); ++sizesLogged_) {
    const auto &buffer = report.buffers[sizesLogged_];
    const RoundTripLine line = roundTripLine(buffer, figures_);
    addLog(line.text, line.measured ? LogColour::yellow : LogColour::red);
    // The label is Measure's, at the size Start runs: a sweep's figures
    // stay in its dialog and files.
    if (line.measured && !measuringSweep_)
      view_.showMeasured(figures_.milliseconds(buffer.runs.front().result.ms) +
                         " @ " + Figures::count(framesOf(buffer)));
  }
  if (measuringSweep_) view_.showSweepReport(report);
}

void Presenter::measurementFinished(const RoundTripOutcome &outcome) {
  if (!outcome.refused.empty())
    addLog(". Round trip not measured : " + outcome.refused, LogColour::red);
  else
    sizesMeasured(outcome.report);
  std::optional<RoundTripLine> serverSize;
  if (outcome.report.serverSize) {
    serverSize = serverSizeLine(*outcome.report.serverSize);
    addLog(serverSize->text,
           serverSize->measured ? LogColour::silver : LogColour::red);
  }
  if (measuringSweep_) {
    std::size_t measured = 0;
    for (const auto &buffer : outcome.report.buffers)
      if (!buffer.runs.empty() && buffer.runs.front().hasFigure()) ++measured;
    const std::size_t tried = outcome.report.buffers.size();
    if (!outcome.refused.empty())
      view_.showSweepStatus(outcome.refused, true);
    else
      view_.showSweepStatus(
          Figures::count(static_cast<long long>(measured)) + " of " +
              Figures::count(static_cast<long long>(tried)) +
              " buffer sizes measured" +
              (serverSize ? "; " + asClause(serverSize->text) : std::string()),
          measured < tried || (serverSize && !serverSize->measured));
  }
  measuringSweep_ = false;
  view_.showMeasureControls(kIdleControls);
  reopenSelectedDevice();
}

void Presenter::endMeasurement() {
  if (measureJob_) measureJob_->finishNow();
  if (qualityJob_) qualityJob_->finishNow();
}

void Presenter::reopenSelectedDevice() {
  const ListState &devices = list(ChannelList::devices);
  if (devices.selected < 0 || !devices.enabled) return;
  const int device = devices.selected;
  openDevice(device, [this, device](const OpenResult &result) {
    // It went away meanwhile (a server that died): the lists say so.
    if (!result.opened) deviceClicked(device);
  });
}

}  // namespace quorvel::window
