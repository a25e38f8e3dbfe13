// The ASIO drivers installed on a Windows machine, each as a device of the
// host.
#pragma once

#include "Driver.h"
#include "StoredSettings.h"

namespace quorvel::bassasio {

// A device per driver listed under HKLM\SOFTWARE\ASIO. Listing creates no
// driver object: a driver is loaded only when its device is opened.
DriverList discoverAsioDevices(const StoredSettings &stored = nothingStored());

}  // namespace quorvel::bassasio
