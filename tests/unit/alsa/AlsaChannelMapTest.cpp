// Channel names from a PCM's channel map: alsa-lib's null PCM with one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "AlsaDriver.h"

// alsa-lib's null plug-in keeps the channel map it parsed from its
// configuration when the PCM closes (1.2.8): that allocation, not ours.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libasound.so.2\n";
}

namespace quorvel::bassasio::alsa {
namespace {

// The system's configuration, plus a null PCM with a channel map.
class ChannelMapConfiguration {
 public:
  ChannelMapConfiguration()
      : file_(std::filesystem::temp_directory_path() /
              ("quorvel-alsa-chmap-" + std::to_string(getpid()) + ".conf")) {
    std::ofstream(file_)
        << "pcm.mapped_null { type null chmap [ \"FL,FR\" ] }\n";
    const std::string list = "/usr/share/alsa/alsa.conf:" + file_.string();
    setenv("ALSA_CONFIG_PATH", list.c_str(), 1);
  }
  ~ChannelMapConfiguration() {
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
  }

 private:
  std::filesystem::path file_;
};

std::unique_ptr<Driver> listedDevice(const char *pcm) {
  setenv("QUORVEL_ALSA_PCMS", pcm, 1);
  DriverList devices = discoverAlsaDevices();
  unsetenv("QUORVEL_ALSA_PCMS");
  if (devices.size() != 1) return nullptr;
  return std::move(devices[0]);
}

TEST(AlsaNullDevice, ChannelsNamedFromTheChannelMapElseNumbered) {
  const ChannelMapConfiguration configuration;
  auto mapped = listedDevice("mapped_null");
  auto plain = listedDevice("null");
  ASSERT_TRUE(mapped && plain);
  ASSERT_TRUE(mapped->open());
  ASSERT_TRUE(plain->open());
  EXPECT_EQ(mapped->channelName(Direction::output, 0), "FL");
  EXPECT_EQ(mapped->channelName(Direction::output, 1), "FR");
  EXPECT_EQ(mapped->channelName(Direction::input, 1), "FR");
  EXPECT_EQ(plain->channelName(Direction::output, 1), "Playback 2");
  EXPECT_EQ(plain->channelName(Direction::input, 0), "Capture 1");
}

}  // namespace
}  // namespace quorvel::bassasio::alsa
