#include "AsioDevice.h"
#include "AsioDriver.h"
#include "ListingRemark.h"

namespace quorvel::bassasio {

// ASIO drivers keep their settings themselves: nothing stored is read.
DriverList discoverAsioDevices(const StoredSettings &) {
  DriverList devices;
  for (asio::InstalledDriver &installed : asio::installedAsioDrivers())
    devices.push_back(std::make_unique<asio::AsioDevice>(std::move(installed)));
  // Named rather than hidden: the user may wonder where they went.
  const std::vector<std::string> only32Bit = asio::asioDriversFor32BitOnly();
  if (!only32Bit.empty()) {
    // The remark is read after the listing returns: it outlives the call.
    static std::string remark;
    remark = only32Bit.size() == 1 ? "ASIO driver for 32-bit programs only: "
                                   : "ASIO drivers for 32-bit programs only: ";
    for (std::size_t i = 0; i < only32Bit.size(); ++i)
      remark += (i ? ", " : "") + only32Bit[i];
    remarkOnListing(remark.c_str());
  }
  return devices;
}

}  // namespace quorvel::bassasio
