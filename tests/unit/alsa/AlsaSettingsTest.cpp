/*
 * Checks how setting texts are read: the list of PCM names, where a comma may separate two names
 * or two arguments of one name, and the access mode.
 */
#include <gtest/gtest.h>

#include "AlsaSettings.h"

namespace quorvel::bassasio::alsa {
namespace {

using Names = std::vector<std::string>;

TEST(PcmList, CommaSeparatedNamesKeepingEachPcmsArguments) {
  EXPECT_EQ(splitPcmList("rig_hw,rig_hw_plug"),
            (Names{"rig_hw", "rig_hw_plug"}));
  EXPECT_EQ(splitPcmList(" rig_hw , ,default "), (Names{"rig_hw", "default"}));
  // The number after "hw:1" is its second argument, while "rig_hw" starts a new name.
  EXPECT_EQ(splitPcmList("hw:1,0,rig_hw"), (Names{"hw:1,0", "rig_hw"}));
  EXPECT_EQ(splitPcmList("plughw:CARD=USB,DEV=0,dmix"),
            (Names{"plughw:CARD=USB,DEV=0", "dmix"}));
  EXPECT_EQ(splitPcmList("hw:0,1,hw:1,0"), (Names{"hw:0,1", "hw:1,0"}));
  // A plain name followed by a number stays two names.
  EXPECT_EQ(splitPcmList("mine,2nd"), (Names{"mine", "2nd"}));
  EXPECT_EQ(splitPcmList(""), Names{});
}

TEST(SettingValues, AccessNames) {
  EXPECT_EQ(accessFromName("mmap"), Access::mmap);
  EXPECT_EQ(accessFromName("rw"), Access::readWrite);
  EXPECT_EQ(accessFromName("auto"), Access::automatic);
  // Names are case-sensitive, and an unknown one gives nullopt, unlike "auto", which has a value
  // of its own.
  EXPECT_EQ(accessFromName("MMAP"), std::nullopt);
}

}  // namespace
}  // namespace quorvel::bassasio::alsa
