// Start and Stop of the relay: brings up the stream library, the device and
// the relay stream, and tears them down again.
#include <algorithm>
#include <cmath>
#include <limits>

#include "AsioRelay.h"
#include "BASS.h"
#include "DeviceOpening.h"
#include "Presenter.h"

namespace quorvel::window {

namespace {

const std::string kNone = "<none>";

// The device's rate rounded to the nearest integer, ties to even; a rate no
// stream can have gives 0, which stream creation refuses.
DWORD streamRate(double deviceRate) {
  const double rounded = std::nearbyint(deviceRate);
  if (!(rounded >= 0 && rounded <= std::numeric_limits<DWORD>::max())) return 0;
  return DWORD(rounded);
}

std::string quoted(const std::string &text) { return '"' + text + '"'; }

}  // namespace

void Presenter::startClicked() {
  if (deferWhileOpening([this] { startClicked(); })) return;
  endMeasurement();
  const ListState &devices = list(ChannelList::devices);
  const ListState &inputs = list(ChannelList::inputs);
  const ListState &outputs = list(ChannelList::outputs);
  const std::string deviceText = devices.selectedText(kNone);
  const std::string inputText = inputs.selectedText(kNone);
  const std::string outputText = outputs.selectedText(kNone);

  addLog("Try open ASIO device " + quoted(deviceText) + " with In = " +
             quoted(inputText) + " and Out = " + quoted(outputText) + "...",
         LogColour::silver);
  if (!checkSelection("device", "device index", devices.selected, deviceText) ||
      !checkSelection("input", "device input index", inputs.selected,
                      inputText) ||
      !checkSelection("output", "device output index", outputs.selected,
                      outputText))
    return;
  const int input = inputs.selected, output = outputs.selected;
  if (!initStreamLibrary()) return;
  initDevice(devices.selected, [this, input, output](bool opened) {
    if (!opened) return;
    createRelayStream();
    bindChannels(input, output);
    if (!startDevice()) return;
    showLatency();
  });
}

bool Presenter::checkSelection(const char *role, const char *indexName,
                               int index, const std::string &text) {
  const std::string what = role;
  if (index < 0) {
    addLog(". No ASIO " + what + " selected (actual " + indexName + " = " +
               Figures::count(index) + ") !",
           LogColour::red);
    return false;
  }
  addLog(". ASIO " + what + " selected = " + text +
             " (index = " + Figures::count(index) + ").",
         LogColour::lime);
  return true;
}

bool Presenter::initStreamLibrary() {
  addLog("BASS Init...", LogColour::silver);
  if (!BASS_Init(0, 44100, 0, view_.nativeHandle(), nullptr)) {
    addLog(". BASS Init Error : ." + Figures::count(BASS_ErrorGetCode()),
           LogColour::red);
    setLamp(Lamp::bass, LampState::failed);
    return false;
  }
  addLog(". BASS Init OK.", LogColour::lime);
  setLamp(Lamp::bass, LampState::on);
  return true;
}

void Presenter::initDevice(int device, std::function<void(bool)> then) {
  addLog("BASS ASIO Init...", LogColour::silver);
  // Discovery left the selected device initialised; open it afresh.
  BASS_ASIO_Stop();
  BASS_ASIO_Free();
  openDevice(device, [this, then](const OpenResult &result) {
    if (!result.opened) {
      addLog(". BASS ASIO Init Error : ." + Figures::count(result.error),
             LogColour::red);
      BASS_Free();
      setLamp(Lamp::bassAsio, LampState::failed);
      then(false);
      return;
    }
    addLog(". BASS ASIO Init OK.", LogColour::lime);
    setLamp(Lamp::bassAsio, LampState::on);
    then(true);
  });
}

void Presenter::createRelayStream() {
  // The device is initialised but not started: no callback can run, so the
  // handle may change. A stream left from an earlier start is freed first.
  if (const HSTREAM previous = StreamHandle.exchange(0))
    BASS_StreamFree(previous);
  const DWORD channels = mono_ ? 1 : 2;
  StreamHandle.store(BASS_StreamCreate(
      streamRate(BASS_ASIO_GetRate()), channels,
      BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE, STREAMPROC_PUSH, nullptr));
}

void Presenter::bindChannels(int input, int output) {
  // A join past the device's last channel is tried like any other; its
  // result tells the relay callback how many channels each end has.
  BASS_ASIO_ChannelEnable(BASS_ASIO_TRUE, DWORD(input), AsioRelayProc, nullptr);
  // At the device's last input the join fails and a stereo stream is fed
  // from the one channel there is.
  const bool inputPair =
      !mono_ && BASS_ASIO_ChannelJoin(BASS_ASIO_TRUE, DWORD(input) + 1, input);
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

bool Presenter::startDevice() {
  addLog("BASS ASIO Start...", LogColour::silver);
  if (!BASS_ASIO_Start(0, 0)) {
    // Read before the Stop sequence's calls set the thread's error again.
    const DWORD code = BASS_ASIO_ErrorGetCode();
    const std::string reason = BASS_ASIO_ErrorGetReason();
    addLog(". BASS ASIO Start error : " + Figures::count(code), LogColour::red);
    setLamp(Lamp::bassAsioStarted, LampState::failed);
    stopClicked();
    // Why, where the driver said: after the lines a failed Start gives.
    if (!reason.empty())
      addLog(". ASIO device did not start : " + reason, LogColour::red);
    return false;
  }
  addLog(". BASS ASIO Started OK.", LogColour::lime);
  setLamp(Lamp::bassAsioStarted, LampState::on);
  return true;
}

void Presenter::stopClicked() {
  if (deferWhileOpening([this] { stopClicked(); })) return;
  endMeasurement();
  addLog("Closing BASS and ASIO device...", LogColour::silver);
  BASS_ASIO_Stop();
  // Stopped, the device names its channels as the next Start runs them.
  renameAsioChannels();
  BASS_ASIO_Free();
  addLog(". ASIO device closed.", LogColour::lime);
  // No callback runs any more, so the handle may change.
  if (const HSTREAM stream = StreamHandle.load()) {
    BASS_StreamFree(stream);
    StreamHandle.store(0);
  }
  BASS_Free();
  addLog(". BASS closed.", LogColour::lime);
  setLamps(LampState::off);
}

void Presenter::stopRelayIfBroughtUp() {
  // The relay holds the device: its Stop sequence frees it, as the user
  // would, with its log lines and lamps.
  const bool broughtUp =
      std::any_of(std::begin(lamps_), std::end(lamps_),
                  [](LampState state) { return state != LampState::off; });
  if (broughtUp) stopClicked();
}

void Presenter::monoChanged(bool checked) {
  // A Start waiting on its device reads the option as it was when pressed.
  if (deferWhileOpening([this, checked] { monoChanged(checked); })) return;
  mono_ = checked;
  MonoInput.store(checked);
}

}  // namespace quorvel::window
