// Opens rig PCMs as the ALSA driver lists them: QUORVEL_ALSA_PCMS names
// them, and discovery makes the devices.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AlsaDevice.h"
#include "AlsaDriver.h"
#include "AlsaRig.h"
#include "LoopRecorder.h"

namespace quorvel::testing {

inline quorvel::bassasio::DriverList listAlsa(const std::string &pcms) {
  installRigConfiguration();
  setenv("QUORVEL_ALSA_PCMS", pcms.c_str(), 1);
  quorvel::bassasio::DriverList devices =
      quorvel::bassasio::discoverAlsaDevices();
  unsetenv("QUORVEL_ALSA_PCMS");
  return devices;
}

// The one device the rig's PCM `pcm` is listed as (the machine has no
// sound card, so nothing else is listed).
inline std::unique_ptr<quorvel::bassasio::alsa::AlsaDevice> alsaDevice(
    const std::string &pcm) {
  quorvel::bassasio::DriverList devices = listAlsa(pcm);
  if (devices.size() != 1) return nullptr;
  return std::unique_ptr<quorvel::bassasio::alsa::AlsaDevice>(
      static_cast<quorvel::bassasio::alsa::AlsaDevice *>(devices[0].release()));
}

// Applies settings in order, as the panel would before a start; true if
// every one took effect at once.
inline bool appliedNow(
    quorvel::bassasio::Driver &device,
    std::initializer_list<std::pair<const char *, std::string>> settings) {
  bool all = true;
  for (const auto &[id, value] : settings)
    all = device.applySetting(id, value) ==
              quorvel::bassasio::SettingApplied::now &&
          all;
  return all;
}

// Every channel of both directions.
struct AllChannels {
  explicit AllChannels(const quorvel::bassasio::Driver &device)
      : inputCount(std::size_t(
            device.channelCount(quorvel::bassasio::Direction::input))),
        outputCount(std::size_t(
            device.channelCount(quorvel::bassasio::Direction::output))),
        inputs(new bool[inputCount + 1]),
        outputs(new bool[outputCount + 1]) {
    std::fill_n(inputs.get(), inputCount, true);
    std::fill_n(outputs.get(), outputCount, true);
  }
  quorvel::bassasio::StreamRequest request(int frames) const {
    return {frames, {inputs.get(), inputCount}, {outputs.get(), outputCount}};
  }
  std::size_t inputCount, outputCount;
  std::unique_ptr<bool[]> inputs, outputs;
};

// The sum the driver reports for a start at `frames`.
inline long reportedRoundTrip(const quorvel::bassasio::Driver &device,
                              int frames) {
  return device.latency(quorvel::bassasio::Direction::input, frames) +
         device.latency(quorvel::bassasio::Direction::output, frames);
}

}  // namespace quorvel::testing
