// The round trip measured from the window: the selected output to the
// selected input of the selected device, through the session quorvel-probe
// runs, on a thread of the measurement's own so the window keeps answering.
// Relay and measurement never run at once: Measure stops a relay with the
// Stop sequence first, and whatever else needs the device (Start, Stop, a
// device selection, the panel, closing) ends a measurement first.
#include <QLabel>
#include <QPushButton>
#include <optional>

#include "BassASIO.h"
#include "Colours.h"
#include "Lamp.h"
#include "ListBox.h"
#include "NumberFormat.h"
#include "RoundTripJob.h"
#include "RoundTripText.h"
#include "SweepDialog.h"
#include "fmMain.h"

using quorvel::probe::LatencyReport;
using quorvel::probe::RoundTripOutcome;
using quorvel::probe::RoundTripRequest;

namespace {

// A log line (". Server buffer size ...") as the end of a sentence.
QString asClause(const QString &line) {
  QString clause = line.mid(2);
  if (!clause.isEmpty()) clause[0] = clause[0].toLower();
  return clause;
}

const QString kNone = QStringLiteral("<none>");

QString quoted(const QString &text) {
  return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

bool TForm1::Measuring() const { return measureJob && measureJob->running(); }

void TForm1::btnMeasureClick() {
  if (Measuring()) {
    EndMeasurement();
    return;
  }
  StartMeasurement(false);
}

void TForm1::btnSweepClick() {
  if (Measuring()) return;
  StartMeasurement(true);
}

void TForm1::StartMeasurement(bool sweep) {
  // The relay holds the device: its Stop sequence frees it, as the user
  // would, with its log lines and lamps.
  const bool relayBroughtUp = shBass->colour() != clSilver ||
                              shBassAsio->colour() != clSilver ||
                              shBassAsioStarted->colour() != clSilver;
  if (relayBroughtUp) btnStopClick();

  const int device = lstAsioDevices->selectedIndex();
  const int input = lstAsioInputs->selectedIndex();
  const int output = lstAsioOutputs->selectedIndex();
  AddLog(QString(sweep ? QStringLiteral("Sweep round trip on ")
                       : QStringLiteral("Measure round trip on ")) +
             quoted(lstAsioDevices->selectedText(kNone)) +
             QStringLiteral(" from Out = ") +
             quoted(lstAsioOutputs->selectedText(kNone)) +
             QStringLiteral(" to In = ") +
             quoted(lstAsioInputs->selectedText(kNone)) + QStringLiteral("..."),
         clSilver);
  // A list that shows a notice in place of channels is disabled.
  const auto missing = [](const char *what) {
    return QStringLiteral(". Round trip not measured : no ") +
           QString::fromLatin1(what) + QStringLiteral(" selected");
  };
  if (device < 0 || !lstAsioDevices->isEnabled()) {
    AddLog(missing("device"), clRed);
    return;
  }
  if (output < 0 || !lstAsioOutputs->isEnabled()) {
    AddLog(missing("output"), clRed);
    return;
  }
  if (input < 0 || !lstAsioInputs->isEnabled()) {
    AddLog(missing("input"), clRed);
    return;
  }

  if (!measureJob) {
    measureJob = new RoundTripJob(this);
    connect(measureJob, &RoundTripJob::sizeStarting, this,
            &TForm1::MeasurementStarting);
    connect(measureJob, &RoundTripJob::sizeMeasured, this,
            &TForm1::SizesMeasured);
    connect(measureJob, &RoundTripJob::finished, this,
            [this](const RoundTripOutcome &outcome, bool) {
              MeasurementFinished(outcome);
            });
  }
  measuringSweep = sweep;
  sizesLogged = 0;
  if (sweep) {
    if (!sweepDialog) {
      sweepDialog = new SweepDialog(this);
      // Closing the dialog mid-sweep cancels it.
      connect(sweepDialog, &QDialog::finished, this, [this] {
        if (measuringSweep) EndMeasurement();
      });
    }
    sweepDialog->begin(QStringLiteral("Opening ") +
                       lstAsioDevices->selectedText(kNone) +
                       QStringLiteral("..."));
    sweepDialog->show();
    sweepDialog->raise();
  }

  // The session opens the device itself: discovery's hold on it goes.
  BASS_ASIO_Stop();
  BASS_ASIO_Free();
  RoundTripRequest request;
  request.device = std::to_string(device);
  request.output = output;
  request.input = input;
  request.sweep = sweep;  // else the preferred size, as Start takes
  measureJob->start(std::move(request));
  btnMeasure->setText(QStringLiteral("Measuring..."));
  btnMeasure->setToolTip(QStringLiteral("Press to cancel the measurement"));
  btnSweep->setEnabled(false);
}

void TForm1::MeasurementStarting(int frames, int index, int count) {
  if (measuringSweep && sweepDialog)
    sweepDialog->showStatus(QStringLiteral("Measuring ") + formatCount(frames) +
                            QStringLiteral(" frames (") +
                            formatCount(index + 1) + QStringLiteral(" of ") +
                            formatCount(count) + QStringLiteral(")..."));
}

void TForm1::SizesMeasured(const LatencyReport &report) {
  for (; sizesLogged < report.buffers.size(); ++sizesLogged) {
    const RoundTripLine line = roundTripLine(report.buffers[sizesLogged]);
    AddLog(line.text, line.measured ? clYellow : clRed);
    if (line.measured)
      lblMeasured->setText(formatMilliseconds(
          report.buffers[sizesLogged].runs.front().result.ms));
  }
  if (measuringSweep && sweepDialog) sweepDialog->showReport(report);
}

void TForm1::MeasurementFinished(const RoundTripOutcome &outcome) {
  if (!outcome.refused.empty()) {
    AddLog(QStringLiteral(". Round trip not measured : ") +
               fromSession(outcome.refused),
           clRed);
  } else {
    SizesMeasured(outcome.report);
  }
  std::optional<RoundTripLine> serverSize;
  if (outcome.report.serverSize) {
    serverSize = serverSizeLine(*outcome.report.serverSize);
    AddLog(serverSize->text, serverSize->measured ? clSilver : clRed);
  }
  if (measuringSweep && sweepDialog) {
    std::size_t measured = 0;
    for (const auto &buffer : outcome.report.buffers)
      if (!buffer.runs.empty() && buffer.runs.front().hasFigure()) ++measured;
    const std::size_t tried = outcome.report.buffers.size();
    if (!outcome.refused.empty())
      sweepDialog->showStatus(fromSession(outcome.refused), true);
    else
      sweepDialog->showStatus(
          formatCount(qint64(measured)) + QStringLiteral(" of ") +
              formatCount(qint64(tried)) +
              QStringLiteral(" buffer sizes measured") +
              (serverSize ? QStringLiteral("; ") + asClause(serverSize->text)
                          : QString()),
          measured < tried || (serverSize && !serverSize->measured));
  }
  measuringSweep = false;
  btnMeasure->setText(QStringLiteral("Measure"));
  btnMeasure->setToolTip({});
  btnSweep->setEnabled(true);
  ReopenSelectedDevice();
}

void TForm1::EndMeasurement() {
  if (measureJob) measureJob->finishNow();
}

void TForm1::ReopenSelectedDevice() {
  const int index = lstAsioDevices->selectedIndex();
  if (index < 0 || !lstAsioDevices->isEnabled()) return;
  if (BASS_ASIO_Init(index, BASS_ASIO_THREAD)) return;
  // It went away meanwhile (a server that died): the lists say so.
  lstAsioDevicesClick();
}
