/*
 * Builds the list of ALSA devices in two passes: first the sound cards, then the PCMs named in the
 * user's list. Both passes append AlsaEndpoint values to one vector, so cards come before
 * configured PCMs, and discoverAlsaDevices turns each endpoint into an AlsaDevice at the end.
 * Cards are examined through their control interface and configured PCMs through alsa-lib's name
 * hints. An empty PCM name in an endpoint marks a direction the device does not have.
 */
#include <alsa/asoundlib.h>

#include <map>
#include <memory>

#include "AlsaDevice.h"
#include "AlsaDriver.h"
#include "AlsaQuiet.h"
#include "AlsaSettings.h"

namespace quorvel::bassasio {

namespace {

using alsa::AlsaEndpoint;

struct PcmDevice {
  int device = 0;
  bool capture = false, playback = false;
};

// Asks the card's control handle about subdevice 0 in one direction; the query fails where the
// device has no such stream, and that failure is the answer.
bool hasStream(snd_ctl_t *ctl, int device, snd_pcm_stream_t stream) {
  snd_pcm_info_t *info = nullptr;
  snd_pcm_info_malloc(&info);
  snd_pcm_info_set_device(info, unsigned(device));
  snd_pcm_info_set_subdevice(info, 0);
  snd_pcm_info_set_stream(info, stream);
  const bool has = snd_ctl_pcm_info(ctl, info) >= 0;
  snd_pcm_info_free(info);
  return has;
}

// A card's PCM devices: each that plays and records; its one-direction
// devices only where the card has no two-way device.
void listCard(int card, std::vector<AlsaEndpoint> &endpoints) {
  const std::string hw = "hw:" + std::to_string(card);
  snd_ctl_t *ctl = nullptr;
  // A card whose control interface does not open is left out, and the listing goes on with the
  // next.
  if (snd_ctl_open(&ctl, hw.c_str(), SND_CTL_NONBLOCK) < 0) return;
  std::string cardName = hw;
  snd_ctl_card_info_t *info = nullptr;
  snd_ctl_card_info_malloc(&info);
  if (snd_ctl_card_info(ctl, info) >= 0)
    cardName = snd_ctl_card_info_get_name(info);
  snd_ctl_card_info_free(info);

  std::vector<PcmDevice> devices;
  // Starting at -1 asks for the first device; alsa-lib sets the number back to -1 after the last
  // one, which ends the loop.
  int device = -1;
  while (snd_ctl_pcm_next_device(ctl, &device) >= 0 && device >= 0)
    devices.push_back({device, hasStream(ctl, device, SND_PCM_STREAM_CAPTURE),
                       hasStream(ctl, device, SND_PCM_STREAM_PLAYBACK)});
  snd_ctl_close(ctl);

  // With device 0 two-way and device 3 playback only, card 0 lists just hw:0,0; without a two-way
  // device, both one-direction entries would be listed.
  bool anyDuplex = false;
  for (const PcmDevice &d : devices) anyDuplex |= d.capture && d.playback;
  for (const PcmDevice &d : devices) {
    if (anyDuplex && !(d.capture && d.playback)) continue;
    const std::string pcm = hw + "," + std::to_string(d.device);
    endpoints.push_back({"ALSA: " + cardName + " (" + pcm + ")",
                         d.capture ? pcm : "", d.playback ? pcm : "",
                         cardName});
  }
}

struct Hint {
  std::string description;
  bool capture = true, playback = true;
};

// alsa-lib hands over a malloc'd string that the caller must free, so it is copied first. A
// missing hint gives an empty string.
std::string hintValue(void *hint, const char *id) {
  char *value = snd_device_name_get_hint(hint, id);
  if (value == nullptr) return {};
  std::string text = value;
  free(value);
  return text;
}

std::map<std::string, Hint> configuredHints() {
  std::map<std::string, Hint> hints;
  void **list = nullptr;
  if (snd_device_name_hint(-1, "pcm", &list) < 0) return hints;
  for (void **hint = list; *hint != nullptr; ++hint) {
    const std::string name = hintValue(*hint, "NAME");
    if (name.empty()) continue;
    Hint h;
    h.description = hintValue(*hint, "DESC");
    for (char &c : h.description)
      if (c == '\n') c = ' ';
    // No IOID hint means the PCM works both ways: the empty string differs from both words, so
    // both flags stay true.
    const std::string direction = hintValue(*hint, "IOID");
    h.capture = direction != "Output";
    h.playback = direction != "Input";
    // The first hint for a name wins; emplace ignores later duplicates.
    hints.emplace(name, std::move(h));
  }
  snd_device_name_free_hint(list);
  return hints;
}

void listConfigured(const StoredSettings &stored,
                    std::vector<AlsaEndpoint> &endpoints) {
  const std::vector<std::string> names =
      alsa::splitPcmList(alsa::configuredPcmList(
          stored.get(alsa::kTypeId, alsa::kPcmsSetting).value_or("")));
  if (names.empty()) return;
  const std::map<std::string, Hint> hints = configuredHints();
  for (const std::string &name : names) {
    // A name without a hint is still listed, under its own name and for both directions.
    Hint hint;
    if (auto found = hints.find(name); found != hints.end())
      hint = found->second;
    const std::string shown =
        hint.description.empty() ? name : hint.description;
    endpoints.push_back({"ALSA: " + shown, hint.capture ? name : "",
                         hint.playback ? name : "", name});
  }
}

}  // namespace

DriverList discoverAlsaDevices(const StoredSettings &stored) {
  // Comes before the first alsa-lib call, since probing cards can already print.
  alsa::silenceAlsaMessages();
  std::vector<AlsaEndpoint> endpoints;
  int card = -1;
  while (snd_card_next(&card) >= 0 && card >= 0) listCard(card, endpoints);
  listConfigured(stored, endpoints);
  DriverList devices;
  for (AlsaEndpoint &endpoint : endpoints)
    devices.push_back(std::make_unique<alsa::AlsaDevice>(std::move(endpoint)));
  return devices;
}

}  // namespace quorvel::bassasio
