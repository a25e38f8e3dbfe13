#include "AsioDevice.h"
#include "AsioDriver.h"

namespace quorvel::bassasio {

DriverList discoverAsioDevices() {
  DriverList devices;
  for (asio::InstalledDriver &installed : asio::installedAsioDrivers())
    devices.push_back(std::make_unique<asio::AsioDevice>(std::move(installed)));
  return devices;
}

}  // namespace quorvel::bassasio
