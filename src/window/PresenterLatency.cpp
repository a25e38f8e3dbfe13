// The latency report of the started device, and the labels it fills.
#include <cstdint>

#include "Presenter.h"

namespace quorvel::window {

namespace {

// Buffer figures are reported as signed: a granularity of -1 means powers of
// two.
std::string signedFigure(DWORD value) { return Figures::count(int32_t(value)); }

}  // namespace

bool Presenter::reportAsioLatency(double &inputMs, double &outputMs,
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
    addLog("Get ASIO Infos...", LogColour::silver);
    addLog(". Input latency: " + figures_.milliseconds(inputMs) +
               " | Output latency: " + figures_.milliseconds(outputMs) +
               " | Total latency: " + figures_.milliseconds(totalMs),
           LogColour::yellow);
    addLog(". Buffer : Min: " + signedFigure(info.bufmin) +
               " | Max: " + signedFigure(info.bufmax) +
               " | Pref: " + signedFigure(info.bufpref) +
               " | Gran: " + signedFigure(info.bufgran),
           LogColour::yellow);
  }
  return true;
}

Presenter::LatencyFigures Presenter::readLatencyFigures() {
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

void Presenter::showChangedLatency() {
  if (readLatencyFigures() != shownFigures_) showLatency();
}

void Presenter::showLatency() {
  shownFigures_ = readLatencyFigures();
  // Figures the report cannot read show as zero.
  double inputMs = 0, outputMs = 0, totalMs = 0;
  int bufferPref = 0;
  reportAsioLatency(inputMs, outputMs, totalMs, bufferPref);
  view_.showLatencies(
      {figures_.milliseconds(inputMs), figures_.milliseconds(outputMs),
       figures_.milliseconds(totalMs), Figures::count(bufferPref)});
}

}  // namespace quorvel::window
