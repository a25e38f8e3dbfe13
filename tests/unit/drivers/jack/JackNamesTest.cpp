// Names the JACK driver shows for servers and ports.
#include <gtest/gtest.h>

#include <string>

#include "JackNames.h"

namespace {

using quorvel::bassasio::jack::cutToBytes;
using quorvel::bassasio::jack::jackChannelName;
using quorvel::bassasio::jack::jackDeviceName;

struct ChannelNameCase {
  const char *port;
  const char *shown;
};

class JackChannelNameTest : public ::testing::TestWithParam<ChannelNameCase> {};

TEST_P(JackChannelNameTest, FitsThirtyTwoBytesAndKeepsThePortPart) {
  const std::string shown = jackChannelName(GetParam().port);
  EXPECT_EQ(shown, GetParam().shown);
  EXPECT_LE(shown.size(), quorvel::bassasio::jack::kChannelNameBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, JackChannelNameTest,
    ::testing::Values(
        // jackd's hardware ports: the client says nothing.
        ChannelNameCase{"system:capture_1", "capture_1"},
        ChannelNameCase{"system:playback_12", "playback_12"},
        // PipeWire's: the node tells devices apart.
        ChannelNameCase{"Test Sink:playback_FL", "Test Sink:playback_FL"},
        // Exactly 32 bytes stays whole.
        ChannelNameCase{"Built-in Audio Ana:playback_FR-1",
                        "Built-in Audio Ana:playback_FR-1"},
        // Longer: the node is cut and marked, the port kept.
        ChannelNameCase{"Built-in Audio Analog Stereo:playback_FL",
                        "Built-in Audio Anal~:playback_FL"},
        // Node names may hold colons; the port part follows the last.
        ChannelNameCase{"alsa_output.pci-0000:00:1f.3.analog-stereo:"
                        "playback_FR",
                        "alsa_output.pci-000~:playback_FR"},
        // A port part too long for any node: the port alone, cut.
        ChannelNameCase{"node:a_port_name_of_more_than_thirty_bytes",
                        "a_port_name_of_more_than_thirty_"},
        // A cut never splits a UTF-8 sequence ("é" is two bytes).
        ChannelNameCase{"Carte sonore intégrée très longue:capture_1",
                        "Carte sonore intégr~:capture_1"}));

struct DeviceNameCase {
  const char *server;
  bool pipeWire;
  const char *shown;
};

class JackDeviceNameTest : public ::testing::TestWithParam<DeviceNameCase> {};

TEST_P(JackDeviceNameTest, NamesTheServerWithinThirtyOneBytes) {
  const DeviceNameCase c = GetParam();
  const std::string shown = jackDeviceName(c.server, c.pipeWire);
  EXPECT_EQ(shown, c.shown);
  EXPECT_LE(shown.size(), quorvel::bassasio::jack::kDeviceNameBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, JackDeviceNameTest,
    ::testing::Values(DeviceNameCase{"default", false, "JACK (default)"},
                      DeviceNameCase{"default", true,
                                     "PipeWire JACK (default)"},
                      DeviceNameCase{"quorvel-test-4194304-12", false,
                                     "JACK (quorvel-test-4194304-12)"},
                      DeviceNameCase{"a-server-name-much-too-long-to-show",
                                     false, "JACK (a-server-name-much-too-~)"},
                      DeviceNameCase{"a-server-name-much-too-long-to-show",
                                     true, "PipeWire JACK (a-server-name-~)"}));

TEST(CutToBytes, BacksOffToTheStartOfAUtf8Sequence) {
  const std::string text = "ab\xE2\x82\xAC";  // "ab€", the euro sign 3 bytes
  const struct {
    std::size_t limit;
    const char *kept;
  } cases[] = {{2, "ab"},
               {3, "ab"},
               {4, "ab"},
               {5, "ab\xE2\x82\xAC"},
               {9, "ab\xE2\x82\xAC"}};
  for (const auto &c : cases)
    EXPECT_EQ(cutToBytes(text, c.limit), c.kept) << "limit " << c.limit;
}

}  // namespace
