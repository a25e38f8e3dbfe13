// Devices served by a JACK server (JACK 2, or PipeWire's JACK): one device
// when a server can be reached, none otherwise. Quick and quiet when there is
// no server: none is started and nothing is printed.
#pragma once

#include "Driver.h"
#include "StoredSettings.h"

namespace quorvel::bassasio {

// Nothing stored is read while listing.
DriverList discoverJackDevices(const StoredSettings &stored = nothingStored());

// Starts reaching the server the environment names, on a thread of its
// own, for the next discoverJackDevices() to take: a program can go on
// starting up meanwhile (an open takes tens of milliseconds).
void reachJackServerAhead();

}  // namespace quorvel::bassasio
