#include "AsioDevice.h"
#include "AsioDriver.h"

namespace quorvel::bassasio {

// ASIO drivers keep their settings themselves: nothing stored is read.
DriverList discoverAsioDevices(const StoredSettings &) {
  DriverList devices;
  for (asio::InstalledDriver &installed : asio::installedAsioDrivers())
    devices.push_back(std::make_unique<asio::AsioDevice>(std::move(installed)));
  return devices;
}

}  // namespace quorvel::bassasio
