// The default discovery started ahead of the first listing: the listing
// takes what it found, as if it had discovered itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BassASIO.h"
#include "DriverRegistry.h"

namespace quorvel::bassasio {
namespace {

std::vector<std::string> listedNames() {
  std::vector<std::string> names;
  BASS_ASIO_DEVICEINFO info{};
  for (DWORD device = 0; BASS_ASIO_GetDeviceInfo(device, &info); ++device)
    names.push_back(info.name);
  return names;
}

TEST(DiscoveryAhead, TheListingIsWhatDiscoveryFindsAndItsDevicesOpen) {
  // No server of the user's is reached.
  setenv("JACK_DEFAULT_SERVER", "quorvel-test-no-such-server", 1);
  std::vector<std::string> expected;
  for (const auto &driver : discoverDrivers())
    expected.push_back(driver->name());

  discoverDriversAhead();
  const std::vector<std::string> listed = listedNames();
  EXPECT_EQ(listed, expected);
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.back(), "Quorvel Virtual Device");
  EXPECT_TRUE(BASS_ASIO_Init(int(listed.size()) - 1, 0));
  EXPECT_TRUE(BASS_ASIO_Free());

  // Asked again, the host discovers afresh.
  discoverDriversAhead();
  EXPECT_EQ(listedNames(), expected);
  setDriverDiscovery(nullptr);
  unsetenv("JACK_DEFAULT_SERVER");
}

}  // namespace
}  // namespace quorvel::bassasio
