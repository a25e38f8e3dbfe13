// The presenter's life, the log, the lamps and the lists it keeps.
#include "Presenter.h"

#include "DeviceOpening.h"
#include "MeasurementJob.h"
#include "QualityJob.h"
#include "RoundTripSession.h"

namespace quorvel::window {

Presenter::Presenter(WindowView &view, SettingsStore &settings,
                     std::string decimalPoint)
    : view_(view),
      settings_(settings),
      figures_(std::move(decimalPoint)),
      self_(std::make_shared<Presenter *>(this)) {}

Presenter::~Presenter() {
  // Returns once the host can no longer call for this presenter, so its
  // thread reads the slot below no more.
  if (watching_) BASS_ASIO_SetNotify(nullptr, nullptr);
  *self_ = nullptr;
  opening_.reset();
  measureJob_.reset();
  qualityJob_.reset();
}

void Presenter::formCreate() {
  // The values chosen in an earlier run reach the drivers as they are
  // listed, so before the search below.
  handStoredSettingsToHost(settings_);
  setLamps(LampState::off);
  addLog("App starting...", LogColour::silver);
  watchAsioDevice();
  searchAsioDevices();
}

void Presenter::closing() {
  // Nothing waits any more: what an open under way would have continued
  // goes with the window, and Stop releases whatever it opened.
  if (opening_) opening_->abandon();
  deferred_.clear();
  openingEnded();
  stopClicked();
}

void Presenter::addLog(const std::string &text, LogColour colour) {
  view_.addLog(text, colour);
}

void Presenter::setLamp(Lamp lamp, LampState state) {
  lamps_[int(lamp)] = state;
  view_.showLamp(lamp, state);
}

void Presenter::setLamps(LampState state) {
  for (Lamp lamp : {Lamp::bass, Lamp::bassAsio, Lamp::bassAsioStarted})
    setLamp(lamp, state);
}

Presenter::ListState &Presenter::list(ChannelList which) {
  return lists_[int(which)];
}

std::string Presenter::ListState::selectedText(
    const std::string &whenNone) const {
  if (selected < 0 || std::size_t(selected) >= items.size()) return whenNone;
  return items[std::size_t(selected)];
}

void Presenter::showList(ChannelList which, std::vector<std::string> items,
                         bool enabled) {
  ListState &state = list(which);
  state.items = std::move(items);
  state.enabled = enabled;
  state.selected = -1;
  view_.showList(which, state.items, enabled);
}

void Presenter::selectItem(ChannelList which, int row) {
  list(which).selected = row;
  view_.selectListItem(which, row);
}

void Presenter::inputSelected(int index) {
  list(ChannelList::inputs).selected = index;
}

void Presenter::outputSelected(int index) {
  list(ChannelList::outputs).selected = index;
}

std::string Presenter::selectedDriverType() const {
  const int index = lists_[int(ChannelList::devices)].selected;
  BASS_ASIO_DEVICEINFO info;
  if (index < 0 || !BASS_ASIO_GetDeviceInfo(DWORD(index), &info) ||
      !info.driver)
    return {};
  return info.driver;
}

void Presenter::panelClicked() {
  if (deferWhileOpening([this] { panelClicked(); })) return;
  endMeasurement();
  BASS_ASIO_ControlPanel();
  // What was changed there may rename the channels (the rate, say).
  renameAsioChannels();
}

}  // namespace quorvel::window
