// The pure parts of setting up an ALSA device: which sample format to use,
// which period sizes to offer, how many channels to take from a range.
// They see the hardware only through predicates, so tests can hand them a
// table of constraints.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Driver.h"
#include "SampleConverters.h"

namespace quorvel::bassasio::alsa {

// Best first: no conversion loss, then the widest integers.
inline constexpr HardwareFormat kFormatPreference[] = {
    HardwareFormat::float32, HardwareFormat::s32, HardwareFormat::s24in32,
    HardwareFormat::s24packed, HardwareFormat::s16};

using FormatTest = std::function<bool(HardwareFormat)>;
// The chosen format if the device takes it, else the best it takes; none
// if it takes none of ours.
std::optional<HardwareFormat> chooseFormat(std::optional<HardwareFormat> chosen,
                                           const FormatTest &accepts);

// "auto" or a format's ALSA name ("S16_LE"); none for "auto" or unknown.
std::optional<HardwareFormat> formatFromName(const std::string &name);

using PeriodTest = std::function<bool(int frames)>;
// The sizes to offer between the device's smallest and largest period:
// every size (granularity 1), a fixed step above the minimum, or powers of
// two, whichever the device accepts; preferred is `wanted` moved onto that
// grid.
BufferSizes offeredPeriodSizes(int minimum, int maximum, int wanted,
                               const PeriodTest &accepts);

// Channels to open from the range a PCM accepts: all of a fixed or small
// range (hardware), two where a converting plug-in accepts anything.
int channelsFromRange(int minimum, int maximum);

// Channel names: the channel map's position names where there is one for
// every channel, else "Capture N" / "Playback N".
std::vector<std::string> channelNames(Direction direction, int channels,
                                      const std::vector<std::string> &map);

}  // namespace quorvel::bassasio::alsa
