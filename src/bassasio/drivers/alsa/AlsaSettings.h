// What the ALSA driver's panel offers, and the values chosen. Values are
// text as the host carries them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "AlsaStream.h"
#include "SampleConverters.h"

namespace quorvel::bassasio::alsa {

inline constexpr const char *kTypeId = "alsa";
// The configured PCMs to list, as a comma-separated list of names.
inline constexpr const char *kPcmsVariable = "QUORVEL_ALSA_PCMS";
inline constexpr const char *kPcmsSetting = "pcms";

struct AlsaChoices {
  int period = 256;  // the preferred size offered to the host
  int periods = 2;
  std::optional<HardwareFormat> format;  // none: automatic
  Access access = Access::automatic;
  std::string pcms;  // the "pcms" setting: read at the next listing
};

// "auto", "mmap" or "rw"; none for anything else.
std::optional<Access> accessFromName(const std::string &name);
const char *accessName(Access access);

// The PCM names to list: the environment's, else the stored setting's.
std::string configuredPcmList(const std::string &stored);

// The names of a comma-separated list. A PCM's own arguments stay with it:
// "hw:1,0,rig_hw" is "hw:1,0" and "rig_hw" (a piece that is a number or
// KEY=value after a name with arguments continues it).
std::vector<std::string> splitPcmList(const std::string &list);

}  // namespace quorvel::bassasio::alsa
