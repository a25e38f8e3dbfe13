// Device and channel discovery: fills the three lists from the ASIO host and
// keeps the selected device initialised.
#include <cstring>

#include "DeviceOpening.h"
#include "Presenter.h"
#include "Text.h"

namespace quorvel::window {

namespace {

// Channel names fill a fixed field and need no terminator when full.
std::string channelName(const BASS_ASIO_CHANNELINFO &info) {
  return probe::localText(info.name, strnlen(info.name, sizeof info.name));
}

std::string notActiveNotice(DWORD error) {
  return "ASIO not active. Error code = " + Figures::count(error);
}

std::string channelText(DWORD channel, const BASS_ASIO_CHANNELINFO &info) {
  return Figures::count(channel) + " : " + channelName(info);
}

std::vector<std::string> channelTexts(BOOL input) {
  std::vector<std::string> texts;
  BASS_ASIO_CHANNELINFO info;
  for (DWORD channel = 0; BASS_ASIO_ChannelGetInfo(input, channel, &info);
       ++channel)
    texts.push_back(channelText(channel, info));
  return texts;
}

}  // namespace

void Presenter::searchAsioDevices() {
  addLog("Search ASIO devices...", LogColour::silver);
  std::vector<std::string> names;
  BASS_ASIO_DEVICEINFO info;
  for (DWORD device = 0; BASS_ASIO_GetDeviceInfo(device, &info); ++device)
    names.push_back(probe::localText(info.name ? info.name : ""));
  // The call that ended the list says why a kind of device that could be
  // there is not (a JACK server name the driver refuses, an ASIO driver a
  // 64-bit program cannot load).
  const std::string unlisted =
      BASS_ASIO_ErrorGetCode() == BASS_ASIO_ERROR_DEVICE
          ? probe::localText(BASS_ASIO_ErrorGetReason())
          : std::string();

  if (names.empty()) {
    addLog(". No ASIO device found.", LogColour::red);
    if (!unlisted.empty()) addLog(". " + unlisted, LogColour::red);
    showList(ChannelList::devices,
             {"Aucun pilote ASIO détecté sur ce système."}, false);
    return;
  }
  const std::size_t found = names.size();
  showList(ChannelList::devices, std::move(names), true);
  addLog(". " + Figures::count(static_cast<long long>(found)) +
             " ASIO device(s) found.",
         LogColour::lime);
  if (!unlisted.empty()) addLog(". " + unlisted, LogColour::red);
  selectItem(ChannelList::devices, 0);
  deviceClicked(0);
}

void Presenter::refreshClicked() {
  if (deferWhileOpening([this] { refreshClicked(); })) return;
  // The search selects the first device afresh, which frees whatever the
  // current one holds: a relay ends with its Stop sequence first.
  endMeasurement();
  stopRelayIfBroughtUp();
  BASS_ASIO_Stop();
  // The host lists the devices anew (it frees the current one): a server
  // started since is found, one gone is not listed.
  BASS_ASIO_ListDevicesAgain();
  searchAsioDevices();
}

void Presenter::deviceClicked(int index) {
  if (deferWhileOpening([this, index] { deviceClicked(index); })) return;
  ListState &devices = list(ChannelList::devices);
  if (index < 0 || std::size_t(index) >= devices.items.size() ||
      !devices.enabled)
    return;
  devices.selected = index;
  endMeasurement();
  BASS_ASIO_Stop();
  BASS_ASIO_Free();
  openDevice(index, [this](const OpenResult &result) {
    if (result.opened) {
      listAsioChannels();
      return;
    }
    showList(ChannelList::inputs, {notActiveNotice(result.error)}, false);
    showList(ChannelList::outputs, {notActiveNotice(result.error)}, false);
  });
}

void Presenter::listAsioChannels() {
  showList(ChannelList::inputs, channelTexts(BASS_ASIO_TRUE), true);
  showList(ChannelList::outputs, channelTexts(BASS_ASIO_FALSE), true);
  for (ChannelList which : {ChannelList::inputs, ChannelList::outputs})
    if (!list(which).items.empty()) selectItem(which, 0);
}

void Presenter::renameAsioChannels() {
  for (ChannelList which : {ChannelList::inputs, ChannelList::outputs}) {
    ListState &state = list(which);
    // A list showing the not-active notice has no channels to rename.
    if (!state.enabled) continue;
    const BOOL input = which == ChannelList::inputs;
    BASS_ASIO_CHANNELINFO info;
    for (std::size_t row = 0;
         row < state.items.size() &&
         BASS_ASIO_ChannelGetInfo(input, DWORD(row), &info);
         ++row) {
      state.items[row] = channelText(DWORD(row), info);
      view_.renameListItem(which, int(row), state.items[row]);
    }
  }
}

}  // namespace quorvel::window
