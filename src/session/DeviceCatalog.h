// The devices the host lists, what each one offers, and finding the one the
// command line names. Reading a device's figures opens it (BASS_ASIO_Init)
// and frees it again; nothing here ever starts one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BassASIO.h"

namespace quorvel::probe {

struct DeviceSummary {
  int index = -1;
  std::string name;
  std::string driver;  // the driver type (Driver::typeId())
};

struct BufferRange {
  int minimum = 0;
  int maximum = 0;
  int preferred = 0;
  int granularity = 0;  // as the driver answers it (BufferGrid.h)

  // What BASS_ASIO_Start takes, as the host checks it.
  bool accepts(int frames) const;
  // The sizes a sweep measures: every size the device accepts, or, where a
  // step of one or no step makes hundreds of them, its powers of two with
  // its smallest, preferred and largest.
  std::vector<int> sweepSizes() const;
  std::string describe() const;
};

// The channel's name, or "" past the last.
const std::string &nameOf(const std::vector<std::string> &names, int channel);

struct DeviceFacts {
  DeviceSummary summary;
  bool opened = false;
  std::string error;  // why it could not be opened
  double sampleRate = 0;
  BufferRange buffers;
  // For a device that runs at its server's one size and can set the server
  // (JACK): the sizes the server takes, which a sweep goes through.
  std::vector<int> serverSizes;
  // The sizes a sweep measures.
  std::vector<int> sweepSizes() const {
    return serverSizes.empty() ? buffers.sweepSizes() : serverSizes;
  }
  // At the preferred size.
  int inputLatency = 0;
  int outputLatency = 0;
  std::vector<std::string> inputs;  // channel names, by channel number
  std::vector<std::string> outputs;
};

// `remark`, if given, learns why a kind of device that could be there is
// not listed ("JACK server name too long"), or is left empty.
std::vector<DeviceSummary> listDevices(std::string *remark = nullptr);

// The device `wanted` names: an index in the list, or a name (exact first,
// then ignoring case). Null, with the reason, for none.
std::optional<DeviceSummary> findDevice(const std::string &wanted,
                                        std::string *error);

// Of the device initialised now.
DeviceFacts readCurrentDevice(const DeviceSummary &summary);

// Opens the device, reads it and frees it.
DeviceFacts readDevice(const DeviceSummary &summary);

// The host's last error, in words.
std::string hostErrorText();

}  // namespace quorvel::probe
