// Devices reached through alsa-lib: each sound card PCM device that plays
// and records (or a card's one-direction devices), then the PCMs of the
// user's ALSA configuration named in QUORVEL_ALSA_PCMS or the driver's
// "pcms" setting as stored. Listing opens no PCM and prints nothing.
#pragma once

#include "Driver.h"
#include "StoredSettings.h"

namespace quorvel::bassasio {

DriverList discoverAlsaDevices(const StoredSettings &stored = nothingStored());

}  // namespace quorvel::bassasio
