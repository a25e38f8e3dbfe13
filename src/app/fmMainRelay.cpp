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

// Stands in for a list's text in the opening log line, which is written before the selections are
// checked.
const QString kNone = QStringLiteral("<none>");

// The device's rate rounded to the nearest integer, ties to even; a rate no
// stream can have gives 0, which stream creation refuses.
DWORD streamRate(double deviceRate) {
  // Under the default rounding mode 44100.5 gives 44100 and 44101.5 gives 44102.
  const double rounded = std::nearbyint(deviceRate);
  // Written as a negated range test so that NaN, which fails both comparisons, also returns 0. It
  // has to come before the cast, because converting a double outside DWORD's range is undefined.
  if (!(rounded >= 0 && rounded <= std::numeric_limits<DWORD>::max())) return 0;
  return DWORD(rounded);
}

QString quoted(const QString &text) {
  return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

// Checks the three selections before touching either library, then builds up in dependency order:
// BASS, the ASIO device, the stream at the device's rate, the channels, the start.
void TForm1::btnStartClick() {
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

  if (device < 0) {
    AddLog(QStringLiteral(". No ASIO device selected (actual device index = ") +
               formatCount(device) + QStringLiteral(") !"),
           clRed);
    return;
  }
  AddLog(QStringLiteral(". ASIO device selected = ") + deviceText +
             QStringLiteral(" (index = ") + formatCount(device) +
             QStringLiteral(")."),
         clLime);
  if (input < 0) {
    AddLog(QStringLiteral(
               ". No ASIO input selected (actual device input index = ") +
               formatCount(input) + QStringLiteral(") !"),
           clRed);
    return;
  }
  AddLog(QStringLiteral(". ASIO input selected = ") + inputText +
             QStringLiteral(" (index = ") + formatCount(input) +
             QStringLiteral(")."),
         clLime);
  if (output < 0) {
    AddLog(QStringLiteral(
               ". No ASIO output selected (actual device output index = ") +
               formatCount(output) + QStringLiteral(") !"),
           clRed);
    return;
  }
  AddLog(QStringLiteral(". ASIO output selected = ") + outputText +
             QStringLiteral(" (index = ") + formatCount(output) +
             QStringLiteral(")."),
         clLime);

  AddLog(QStringLiteral("BASS Init..."), clSilver);
  // Device 0 is BASS's no-sound device: the sound goes through ASIO, and BASS is needed only for
  // the stream. The 44100 here does not set the relay's rate, which is read from the ASIO device
  // below.
  if (!BASS_Init(0, 44100, 0, reinterpret_cast<void *>(winId()), nullptr)) {
    AddLog(QStringLiteral(". BASS Init Error : .") +
               formatCount(BASS_ErrorGetCode()),
           clRed);
    shBass->setColour(clRed);
    return;
  }
  AddLog(QStringLiteral(". BASS Init OK."), clLime);
  shBass->setColour(clLime);

  AddLog(QStringLiteral("BASS ASIO Init..."), clSilver);
  // Discovery left the selected device initialised; open it afresh.
  BASS_ASIO_Stop();
  BASS_ASIO_Free();
  if (!BASS_ASIO_Init(device, BASS_ASIO_THREAD)) {
    AddLog(QStringLiteral(". BASS ASIO Init Error : .") +
               formatCount(BASS_ASIO_ErrorGetCode()),
           clRed);
    // BASS came up just above; left initialised, it would make BASS_Init fail on the next Start.
    BASS_Free();
    shBassAsio->setColour(clRed);
    return;
  }
  AddLog(QStringLiteral(". BASS ASIO Init OK."), clLime);
  shBassAsio->setColour(clLime);

  // The device is initialised but not started: no callback can run, so the
  // handle may change. A stream left from an earlier start is freed first.
  if (const HSTREAM previous = StreamHandle.exchange(0))
    BASS_StreamFree(previous);
  // Has to agree with the input channels joined below: one when mono, otherwise the chosen channel
  // and its neighbour.
  const DWORD channels = cbInputAsMono->isChecked() ? 1 : 2;
  // The rate can be read only now that the device is initialised. A decode stream isn't played by
  // BASS itself, and a push stream takes data handed to it; its float samples match the format set
  // on the ASIO channels.
  StreamHandle.store(BASS_StreamCreate(
      streamRate(BASS_ASIO_GetRate()), channels,
      BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE, STREAMPROC_PUSH, nullptr));

  BASS_ASIO_ChannelEnable(BASS_ASIO_TRUE, DWORD(input), AsioRelayProc, nullptr);
  // Joining makes the next channel part of the first one's interleaved data: input 2 brings
  // channel 3 with it.
  if (!cbInputAsMono->isChecked())
    BASS_ASIO_ChannelJoin(BASS_ASIO_TRUE, DWORD(input) + 1, input);
  BASS_ASIO_ChannelSetFormat(BASS_ASIO_TRUE, DWORD(input),
                             BASS_ASIO_FORMAT_FLOAT);
  BASS_ASIO_ChannelEnable(BASS_ASIO_FALSE, DWORD(output), AsioRelayProc,
                          nullptr);
  BASS_ASIO_ChannelJoin(BASS_ASIO_FALSE, DWORD(output) + 1, output);
  BASS_ASIO_ChannelSetFormat(BASS_ASIO_FALSE, DWORD(output),
                             BASS_ASIO_FORMAT_FLOAT);

  AddLog(QStringLiteral("BASS ASIO Start..."), clSilver);
  if (!BASS_ASIO_Start(0, 0)) {
    // The error code is read before btnStopClick, whose own BASSASIO calls would replace it.
    AddLog(QStringLiteral(". BASS ASIO Start error : ") +
               formatCount(BASS_ASIO_ErrorGetCode()),
           clRed);
    shBassAsioStarted->setColour(clRed);
    btnStopClick();
    return;
  }
  AddLog(QStringLiteral(". BASS ASIO Started OK."), clLime);
  shBassAsioStarted->setColour(clLime);

  // Figures the report cannot read show as zero.
  double inputMs = 0, outputMs = 0, totalMs = 0;
  int bufferPref = 0;
  ReportAsioLatency(inputMs, outputMs, totalMs, bufferPref);
  lblLatencyInput->setText(formatFixed(inputMs, 3) + QStringLiteral(" ms"));
  lblLatencyOutput->setText(formatFixed(outputMs, 3) + QStringLiteral(" ms"));
  lblLatencyTotal->setText(formatFixed(totalMs, 3) + QStringLiteral(" ms"));
  lblBufSize->setText(formatCount(bufferPref));
}

// Also runs after a failed start and from FormDestroy, so it can't assume a running relay: a zero
// handle skips the stream. The device goes first so that its callback has ended before the stream
// is freed, and BASS goes last because freeing it also frees its streams.
void TForm1::btnStopClick() {
  AddLog(QStringLiteral("Closing BASS and ASIO device..."), clSilver);
  BASS_ASIO_Stop();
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

// Releases the device even if the relay is still running. Stop writes to the log and the lamps, so
// these must still exist here.
void TForm1::FormDestroy() { btnStopClick(); }
