// The latency report of the started device.
#include <cstdint>

#include "BassASIO.h"
#include "Colours.h"
#include "NumberFormat.h"
#include "fmMain.h"

namespace {

// Buffer figures are reported as signed: a granularity of -1 means powers of
// two.
QString signedFigure(DWORD value) { return formatCount(int32_t(value)); }

}  // namespace

bool TForm1::ReportAsioLatency(double &inputMs, double &outputMs,
                               double &totalMs, int &bufferPref) {
  const double rate = BASS_ASIO_GetRate();
  // Written so that a rate that is not a number carries on.
  if (0 >= rate) return false;

  const double inputFrames = BASS_ASIO_GetLatency(BASS_ASIO_TRUE);
  const double outputFrames = BASS_ASIO_GetLatency(BASS_ASIO_FALSE);
  inputMs = inputFrames / rate * 1000;
  outputMs = outputFrames / rate * 1000;
  totalMs = inputMs + outputMs;

  BASS_ASIO_INFO info;
  if (BASS_ASIO_GetInfo(&info)) {
    bufferPref = int32_t(info.bufpref);
    AddLog(QStringLiteral("Get ASIO Infos..."), clSilver);
    AddLog(QStringLiteral(". Input latency: ") + formatMilliseconds(inputMs) +
               QStringLiteral(" | Output latency: ") +
               formatMilliseconds(outputMs) +
               QStringLiteral(" | Total latency: ") +
               formatMilliseconds(totalMs),
           clYellow);
    AddLog(QStringLiteral(". Buffer : Min: ") + signedFigure(info.bufmin) +
               QStringLiteral(" | Max: ") + signedFigure(info.bufmax) +
               QStringLiteral(" | Pref: ") + signedFigure(info.bufpref) +
               QStringLiteral(" | Gran: ") + signedFigure(info.bufgran),
           clYellow);
  }
  return true;
}
