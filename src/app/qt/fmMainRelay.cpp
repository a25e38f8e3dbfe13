// Start and Stop of the relay: brings up the stream library, the device and
// the relay stream, and tears them down again.
#include <QCheckBox>
#include <QLabel>
#include <cmath>
#include <limits>

#include "AsioRelay.h"
#include "BASS.h"
#include "BassASIO.h"
#include "Colours.h"
#include "Lamp.h"
#include "ListBox.h"
#include "NumberFormat.h"
#include "fmMain.h"

namespace {

const QString kNone = QStringLiteral("<none>");

// The device's rate rounded to the nearest integer, ties to even; a rate no
// stream can have gives 0, which stream creation refuses.
DWORD streamRate(double deviceRate) {
  const double rounded = std::nearbyint(deviceRate);
  if (!(rounded >= 0 && rounded <= std::numeric_limits<DWORD>::max())) return 0;
  return DWORD(rounded);
}

QString quoted(const QString &text) {
  return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

void TForm1::btnStartClick() {
  EndMeasurement();
  const int device = lstAsioDevices->selectedIndex();
  const int input = lstAsioInputs->selectedIndex();
  const int output = lstAsioOutputs->selectedIndex();
  const QString deviceText = lstAsioDevices->selectedText(kNone);
  const QString inputText = lstAsioInputs->selectedText(kNone);
  const QString outputText = lstAsioOutputs->selectedText(kNone);

  AddLog(QStringLiteral("Try open ASIO device ") + quoted(deviceText) +
             QStringLiteral(" with In = ") + quoted(inputText) +
             QStringLiteral(" and Out = ") + quoted(outputText) +
             QStringLiteral("..."),
         clSilver);
  if (!CheckSelection("device", "device index", device, deviceText) ||
      !CheckSelection("input", "device input index", input, inputText) ||
      !CheckSelection("output", "device output index", output, outputText))
    return;
  if (!InitStreamLibrary() || !InitDevice(device)) return;
  CreateRelayStream();
  BindChannels(input, output);
  if (!StartDevice()) return;
  ShowLatency();
}

bool TForm1::CheckSelection(const char *role, const char *indexName, int index,
                            const QString &text) {
  const QString what = QString::fromLatin1(role);
  if (index < 0) {
    AddLog(QStringLiteral(". No ASIO ") + what +
               QStringLiteral(" selected (actual ") +
               QString::fromLatin1(indexName) + QStringLiteral(" = ") +
               formatCount(index) + QStringLiteral(") !"),
           clRed);
    return false;
  }
  AddLog(QStringLiteral(". ASIO ") + what + QStringLiteral(" selected = ") +
             text + QStringLiteral(" (index = ") + formatCount(index) +
             QStringLiteral(")."),
         clLime);
  return true;
}

bool TForm1::InitStreamLibrary() {
  AddLog(QStringLiteral("BASS Init..."), clSilver);
  if (!BASS_Init(0, 44100, 0, reinterpret_cast<void *>(winId()), nullptr)) {
    AddLog(QStringLiteral(". BASS Init Error : .") +
               formatCount(BASS_ErrorGetCode()),
           clRed);
    shBass->setColour(clRed);
    return false;
  }
  AddLog(QStringLiteral(". BASS Init OK."), clLime);
  shBass->setColour(clLime);
  return true;
}

bool TForm1::InitDevice(int device) {
  AddLog(QStringLiteral("BASS ASIO Init..."), clSilver);
  // Discovery left the selected device initialised; open it afresh.
  BASS_ASIO_Stop();
  BASS_ASIO_Free();
  if (!BASS_ASIO_Init(device, BASS_ASIO_THREAD)) {
    AddLog(QStringLiteral(". BASS ASIO Init Error : .") +
               formatCount(BASS_ASIO_ErrorGetCode()),
           clRed);
    BASS_Free();
    shBassAsio->setColour(clRed);
    return false;
  }
  AddLog(QStringLiteral(". BASS ASIO Init OK."), clLime);
  shBassAsio->setColour(clLime);
  return true;
}

void TForm1::CreateRelayStream() {
  // The device is initialised but not started: no callback can run, so the
  // handle may change. A stream left from an earlier start is freed first.
  if (const HSTREAM previous = StreamHandle.exchange(0))
    BASS_StreamFree(previous);
  const DWORD channels = cbInputAsMono->isChecked() ? 1 : 2;
  StreamHandle.store(BASS_StreamCreate(
      streamRate(BASS_ASIO_GetRate()), channels,
      BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE, STREAMPROC_PUSH, nullptr));
}

void TForm1::BindChannels(int input, int output) {
  // A join past the device's last channel is tried like any other; its
  // result tells the relay callback how many channels each end has.
  BASS_ASIO_ChannelEnable(BASS_ASIO_TRUE, DWORD(input), AsioRelayProc, nullptr);
  // At the device's last input the join fails and a stereo stream is fed
  // from the one channel there is.
  const bool inputPair =
      !cbInputAsMono->isChecked() &&
      BASS_ASIO_ChannelJoin(BASS_ASIO_TRUE, DWORD(input) + 1, input);
  InputChannels.store(inputPair ? 2 : 1);
  BASS_ASIO_ChannelSetFormat(BASS_ASIO_TRUE, DWORD(input),
                             BASS_ASIO_FORMAT_FLOAT);
  BASS_ASIO_ChannelEnable(BASS_ASIO_FALSE, DWORD(output), AsioRelayProc,
                          nullptr);
  // Beyond the device's last channel the join fails and the output stays
  // one channel; the relay callback must know to fill it sample by sample.
  const bool outputPair =
      BASS_ASIO_ChannelJoin(BASS_ASIO_FALSE, DWORD(output) + 1, output);
  OutputChannels.store(outputPair ? 2 : 1);
  BASS_ASIO_ChannelSetFormat(BASS_ASIO_FALSE, DWORD(output),
                             BASS_ASIO_FORMAT_FLOAT);
}

bool TForm1::StartDevice() {
  AddLog(QStringLiteral("BASS ASIO Start..."), clSilver);
  if (!BASS_ASIO_Start(0, 0)) {
    AddLog(QStringLiteral(". BASS ASIO Start error : ") +
               formatCount(BASS_ASIO_ErrorGetCode()),
           clRed);
    shBassAsioStarted->setColour(clRed);
    btnStopClick();
    return false;
  }
  AddLog(QStringLiteral(". BASS ASIO Started OK."), clLime);
  shBassAsioStarted->setColour(clLime);
  return true;
}

TForm1::LatencyFigures TForm1::ReadLatencyFigures() {
  LatencyFigures figures;
  figures.rate = BASS_ASIO_GetRate();
  figures.input = BASS_ASIO_GetLatency(BASS_ASIO_TRUE);
  figures.output = BASS_ASIO_GetLatency(BASS_ASIO_FALSE);
  BASS_ASIO_INFO info;
  figures.infoRead = BASS_ASIO_GetInfo(&info);
  if (figures.infoRead) {
    figures.bufmin = info.bufmin;
    figures.bufmax = info.bufmax;
    figures.bufpref = info.bufpref;
    figures.bufgran = info.bufgran;
  }
  return figures;
}

void TForm1::ShowChangedLatency() {
  if (ReadLatencyFigures() != shownFigures) ShowLatency();
}

void TForm1::ShowLatency() {
  shownFigures = ReadLatencyFigures();
  // Figures the report cannot read show as zero.
  double inputMs = 0, outputMs = 0, totalMs = 0;
  int bufferPref = 0;
  ReportAsioLatency(inputMs, outputMs, totalMs, bufferPref);
  lblLatencyInput->setText(formatMilliseconds(inputMs));
  lblLatencyOutput->setText(formatMilliseconds(outputMs));
  lblLatencyTotal->setText(formatMilliseconds(totalMs));
  lblBufSize->setText(formatCount(bufferPref));
}

void TForm1::btnStopClick() {
  EndMeasurement();
  AddLog(QStringLiteral("Closing BASS and ASIO device..."), clSilver);
  BASS_ASIO_Stop();
  // Stopped, the device names its channels as the next Start runs them.
  RenameAsioChannels();
  BASS_ASIO_Free();
  AddLog(QStringLiteral(". ASIO device closed."), clLime);
  // No callback runs any more, so the handle may change.
  if (const HSTREAM stream = StreamHandle.load()) {
    BASS_StreamFree(stream);
    StreamHandle.store(0);
  }
  BASS_Free();
  AddLog(QStringLiteral(". BASS closed."), clLime);
  SetLamps(clSilver);
}

void TForm1::FormDestroy() { btnStopClick(); }
