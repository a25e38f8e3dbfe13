// Devices served by a JACK server (JACK 2, or PipeWire's JACK): one device
// when a server can be reached, none otherwise. Quick and quiet when there is
// no server: none is started and nothing is printed.
#pragma once

#include "Driver.h"

namespace quorvel::bassasio {

// `remark`, if given, learns why no device is listed although a server was
// named ("JACK server name too long"; static text); it is left alone
// otherwise. A server that does not answer at once is listed.
DriverList discoverJackDevices(const char **remark = nullptr);

}  // namespace quorvel::bassasio
