// Driver settings through the host: described, applied now or at the next
// start, stored per driver type, and presented by the application's panel.
#include <gtest/gtest.h>

#include <string>

#include "DriverRegistry.h"
#include "ScriptedHost.h"

namespace quorvel::bassasio::testing {
namespace {

// Claims the whole buffer as supplied without touching it; these tests only need a channel that is
// enabled so that Start is allowed.
DWORD ignoreBuffers(BOOL, DWORD, void *, DWORD length, void *) {
  return length;
}

// One setting of each kind the tests look at. The order matters: index 0 is the choice and index 1
// the number.
std::vector<Setting> twoSettings() {
  Setting rate{"rate",
               "Sample rate",
               Setting::Kind::choice,
               "48000",
               {"44100", "48000"}};
  Setting delay{
      "delay", "Extra delay (frames)", Setting::Kind::number, "0", {}};
  // The limits and the step belong to the number; the rate is bound by its list of choices
  // instead.
  delay.minimum = 0;
  delay.maximum = 2000;
  delay.step = 0.01;
  return {rate, delay};
}

class HostSettings : public ScriptedHost {
 protected:
  void TearDown() override {
    // The presenter and the stored defaults do not depend on an open device, so they are cleared
    // here or they would carry over into the next test.
    BASS_ASIO_SetPanelPresenter(nullptr, nullptr);
    forgetDriverDefaults();
    ScriptedHost::TearDown();
  }
};

TEST_F(HostSettings, DescribesEachSettingAndItsChoices) {
  auto script = useOneDevice();
  script->settings = twoSettings();
  ASSERT_TRUE(BASS_ASIO_Init(0, 0));

  BASS_ASIO_SETTINGINFO info{};
  ASSERT_TRUE(BASS_ASIO_SettingGetInfo(0, &info));
  EXPECT_STREQ(info.id, "rate");
  EXPECT_STREQ(info.label, "Sample rate");
  EXPECT_EQ(info.kind, DWORD(BASS_ASIO_SETTING_CHOICE));
  EXPECT_STREQ(info.value, "48000");
  // The record gives only the number of choices; each text is fetched by its index with
  // SettingGetChoice.
  EXPECT_EQ(info.choices, 2u);
  // Room for the five characters of a rate and the terminator.
  char text[8];
  ASSERT_TRUE(BASS_ASIO_SettingGetChoice(0, 0, text, sizeof text));
  EXPECT_STREQ(text, "44100");
  ASSERT_TRUE(BASS_ASIO_SettingGetInfo(1, &info));
  EXPECT_EQ(info.kind, DWORD(BASS_ASIO_SETTING_NUMBER));
  EXPECT_DOUBLE_EQ(info.max, 2000);
  EXPECT_DOUBLE_EQ(info.step, 0.01);

  // The calls run while the table is being filled, and each row keeps only whether its call
  // succeeded; a row must be a call that fails on an open device.
  struct Case {
    const char *call;
    bool succeeded;
  } bad[] = {
      {"past the last setting", BASS_ASIO_SettingGetInfo(2, &info) != 0},
      {"no record", BASS_ASIO_SettingGetInfo(0, nullptr) != 0},
      {"past the last choice",
       BASS_ASIO_SettingGetChoice(0, 2, text, sizeof text) != 0},
      {"no room", BASS_ASIO_SettingGetChoice(0, 0, text, 0) != 0},
      {"no id", BASS_ASIO_SettingSet(nullptr, "1") != 0},
  };
  for (const Case &c : bad) {
    EXPECT_FALSE(c.succeeded) << c.call;
    EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_ILLPARAM))
        << c.call;
  }
  BASS_ASIO_Free();
}

TEST_F(HostSettings, AChoiceTextIsCutToTheRoomGiven) {
  auto script = useOneDevice();
  script->settings = twoSettings();
  ASSERT_TRUE(BASS_ASIO_Init(0, 0));
  // Filled with x, so a missing terminator could not pass for a proper end of the text.
  char text[4] = {'x', 'x', 'x', 'x'};
  ASSERT_TRUE(BASS_ASIO_SettingGetChoice(0, 1, text, sizeof text));
  // Four bytes hold three characters of 48000 and the terminator.
  EXPECT_STREQ(text, "480");
  BASS_ASIO_Free();
}

TEST_F(HostSettings, ASettingForTheNextStartRaisesAResetWhileStarted) {
  auto script = useOneDevice();
  script->settings = twoSettings();
  ASSERT_TRUE(BASS_ASIO_Init(0, 0));
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, ignoreBuffers, nullptr));

  // Sets what the scripted driver answers to the next settings; the host passes that answer on as
  // its own return value.
  script->applies = SettingApplied::now;
  EXPECT_EQ(BASS_ASIO_SettingSet("delay", "12.37"),
            DWORD(BASS_ASIO_APPLIED_NOW));
  // Accepted for the next start, but the device is not started, so the status must stay without a
  // reason.
  script->applies = SettingApplied::nextStart;
  EXPECT_EQ(BASS_ASIO_SettingSet("rate", "44100"),
            DWORD(BASS_ASIO_APPLIED_NEXTSTART));
  BASS_ASIO_STATUS status{};
  ASSERT_TRUE(BASS_ASIO_GetStatus(&status));
  EXPECT_STREQ(status.reason, "") << "not started: nothing to reset";

  ASSERT_TRUE(BASS_ASIO_Start(0, 0));
  EXPECT_EQ(BASS_ASIO_SettingSet("rate", "48000"),
            DWORD(BASS_ASIO_APPLIED_NEXTSTART));
  ASSERT_TRUE(BASS_ASIO_GetStatus(&status));
  // The driver gave no reason of its own, so the host supplies this one. A reset is not a loss, so
  // lost stays false.
  EXPECT_STREQ(status.reason, "settings changed");
  EXPECT_FALSE(status.lost);

  script->applies = SettingApplied::refused;
  // Zero stands for refusal, and the error code tells why.
  EXPECT_EQ(BASS_ASIO_SettingSet("rate", "1"), 0u);
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_ILLPARAM));
  // Just the three accepted values, in the order they were set; the refused rate of 1 is not among
  // them.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"delay", "12.37"}, {"rate", "44100"}, {"rate", "48000"}};
  EXPECT_EQ(script->applied, expected);
  BASS_ASIO_Free();
}

// A driver that announces the reset itself is heard once, in its own words.
TEST_F(HostSettings, TheDriversOwnResetReasonIsKept) {
  auto script = useOneDevice();
  script->settings = twoSettings();
  script->applies = SettingApplied::nextStart;
  // Makes the scripted driver announce a reset with these words while it takes the setting.
  script->resetReason = "clock source changed";
  ASSERT_TRUE(BASS_ASIO_Init(0, 0));
  ASSERT_TRUE(BASS_ASIO_ChannelEnable(0, 0, ignoreBuffers, nullptr));
  ASSERT_TRUE(BASS_ASIO_Start(0, 0));

  EXPECT_EQ(BASS_ASIO_SettingSet("rate", "48000"),
            DWORD(BASS_ASIO_APPLIED_NEXTSTART));
  BASS_ASIO_STATUS status{};
  ASSERT_TRUE(BASS_ASIO_GetStatus(&status));
  // The host's general "settings changed" must not overwrite what the driver said.
  EXPECT_STREQ(status.reason, "clock source changed");
  EXPECT_FALSE(status.lost);
  BASS_ASIO_Free();
}

TEST_F(HostSettings, DriverDefaultsReachDevicesOfTheirTypeOnly) {
  // Stored before the devices are listed, then one more once they are.
  ASSERT_TRUE(BASS_ASIO_SetDriverDefault("scripted", "rate", "44100"));
  // Meant for another driver type, so 96000 must not turn up among the values the scripted device
  // received.
  ASSERT_TRUE(BASS_ASIO_SetDriverDefault("virtual", "rate", "96000"));
  auto script = useOneDevice();
  BASS_ASIO_DEVICEINFO info{};
  // The device is listed but never initialised: defaults reach it without an Init.
  ASSERT_TRUE(BASS_ASIO_GetDeviceInfo(0, &info));
  EXPECT_STREQ(info.driver, "scripted");
  // Stored after the listing, this default has to reach a device that already exists.
  ASSERT_TRUE(BASS_ASIO_SetDriverDefault("scripted", "delay", "3"));
  EXPECT_FALSE(BASS_ASIO_SetDriverDefault(nullptr, "delay", "3"));

  const std::vector<std::pair<std::string, std::string>> expected{
      {"rate", "44100"}, {"delay", "3"}};
  EXPECT_EQ(script->applied, expected);
}

// Read right after ControlPanel returns, so the presenter must have run by then.
struct PanelSeen {
  std::string title;
  BOOL settingReadInside = 0;
  int shown = 0;
};

BOOL presentPanel(const char *title, void *user) {
  auto &seen = *static_cast<PanelSeen *>(user);
  seen.title = title;
  ++seen.shown;
  // Outside the host's lock: the panel reads the settings it shows.
  BASS_ASIO_SETTINGINFO info{};
  // The result is kept for the test to check, since a settings call that is refused here would
  // leave a panel with nothing to show.
  seen.settingReadInside = BASS_ASIO_SettingGetInfo(0, &info);
  return BASS_ASIO_TRUE;
}

TEST_F(HostSettings, ControlPanelNeedsADevicePresenterAndSettings) {
  auto script = useOneDevice();
  script->name = "Scripted Card";
  PanelSeen seen;
  // The conditions are met one at a time: no device gives INIT, then a missing presenter and an
  // empty list of settings each give NOTAVAIL.
  EXPECT_FALSE(BASS_ASIO_ControlPanel());
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_INIT));

  ASSERT_TRUE(BASS_ASIO_Init(0, 0));
  EXPECT_FALSE(BASS_ASIO_ControlPanel()) << "no presenter yet";
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_NOTAVAIL));
  ASSERT_TRUE(BASS_ASIO_SetPanelPresenter(presentPanel, &seen));
  EXPECT_FALSE(BASS_ASIO_ControlPanel()) << "no settings";
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_NOTAVAIL));
  // None of the failed attempts reached the presenter.
  EXPECT_EQ(seen.shown, 0);

  // Added after Init and still found, so the settings are not fixed when the device opens.
  script->settings = twoSettings();
  EXPECT_TRUE(BASS_ASIO_ControlPanel());
  EXPECT_EQ(seen.shown, 1);
  EXPECT_EQ(seen.title, "Scripted Card");
  EXPECT_TRUE(seen.settingReadInside);
  BASS_ASIO_Free();
}

// A device may fail to open because of one of its settings (a list of
// PCMs none of which exists): its settings stay within reach until the next
// Init or Free, so the panel can mend them.
TEST_F(HostSettings, ADeviceThatFailedToOpenKeepsItsSettingsAndPanel) {
  auto good = std::make_shared<DriverScript>();
  good->name = "Good Card";
  good->settings = twoSettings();
  auto broken = std::make_shared<DriverScript>();
  broken->name = "Broken Card";
  broken->settings = twoSettings();
  // Only opening fails; the scripted driver can still describe and take settings.
  broken->opens = false;
  useDevices({good, broken});
  PanelSeen seen;
  ASSERT_TRUE(BASS_ASIO_SetPanelPresenter(presentPanel, &seen));

  EXPECT_FALSE(BASS_ASIO_Init(1, 0));
  // Works although Init has just failed: the panel goes to the device that was tried, with its own
  // name as the title.
  EXPECT_TRUE(BASS_ASIO_ControlPanel());
  EXPECT_EQ(seen.title, "Broken Card");
  EXPECT_TRUE(seen.settingReadInside);
  BASS_ASIO_SETTINGINFO info{};
  // Index 1 is the delay, read from the broken device just as from an open one.
  ASSERT_TRUE(BASS_ASIO_SettingGetInfo(1, &info));
  EXPECT_STREQ(info.id, "delay");
  EXPECT_EQ(BASS_ASIO_SettingSet("delay", "12.5"),
            DWORD(BASS_ASIO_APPLIED_NOW));
  EXPECT_EQ(broken->applied.back(),
            (std::pair<std::string, std::string>{"delay", "12.5"}));
  // Only the settings and the panel stay within reach; other calls still find no device.
  EXPECT_FALSE(BASS_ASIO_GetRate()) << "it is still not initialised";
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_INIT));

  // Free forgets it, as a Stop does: no device, no panel.
  EXPECT_FALSE(BASS_ASIO_Free());
  // Free itself fails because nothing was initialised, yet it drops the failed device, so the
  // panel now has nothing to show.
  EXPECT_FALSE(BASS_ASIO_ControlPanel());
  EXPECT_EQ(BASS_ASIO_ErrorGetCode(), DWORD(BASS_ASIO_ERROR_INIT));
  EXPECT_EQ(BASS_ASIO_SettingSet("delay", "1"), 0u);

  // A device that opens is the one reached after it.
  EXPECT_FALSE(BASS_ASIO_Init(1, 0));
  // The successful Init takes the place of the failed device, and the panel follows it to the good
  // card.
  ASSERT_TRUE(BASS_ASIO_Init(0, 0));
  EXPECT_TRUE(BASS_ASIO_ControlPanel());
  EXPECT_EQ(seen.title, "Good Card");
  BASS_ASIO_Free();
}

}  // namespace
}  // namespace quorvel::bassasio::testing
