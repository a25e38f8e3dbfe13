// The virtual device's settings: how each is described, when a value takes
// effect, what is refused, and the figures that follow the choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "VirtualDeviceHarness.h"

namespace quorvel::bassasio::testing {
namespace {

using Kind = Setting::Kind;

// Returns a copy, so the result stays valid whatever becomes of the list it was found in. An
// unknown id gives an empty optional.
std::optional<Setting> find(const Driver &driver, const std::string &id) {
  for (const Setting &s : driver.settings())
    if (s.id == id) return s;
  return std::nullopt;
}

// The placeholder makes a comparison fail with readable text where an unknown id would otherwise
// mean reading an empty optional.
std::string valueOf(const Driver &driver, const std::string &id) {
  const auto found = find(driver, id);
  return found ? found->value : "<missing>";
}

struct DescriptionCase {
  const char *id;
  Kind kind;
  const char *value;  // at the defaults
  std::vector<std::string> choices;
  // Rows for choices and figures leave these out, so the test also holds such settings to a range
  // and step of zero.
  double minimum = 0, maximum = 0, step = 0;
};

class VirtualSettingDescription
    : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(VirtualSettingDescription, GivesKindDefaultChoicesAndRange) {
  const DescriptionCase c = GetParam();
  // Left unopened on purpose: a host may list the settings before it opens the device.
  VirtualDevice device(VirtualPacing::manual);
  const auto setting = find(device, c.id);
  ASSERT_TRUE(setting) << "closed devices describe their settings too";
  EXPECT_EQ(setting->kind, c.kind);
  EXPECT_EQ(setting->value, c.value);
  // Compares the order as well as the entries, so sorting the noise levels or putting a new one in
  // between fails here.
  EXPECT_EQ(setting->choices, c.choices);
  EXPECT_EQ(setting->minimum, c.minimum);
  EXPECT_EQ(setting->maximum, c.maximum);
  // Exact equality of doubles: the device has to give the very value of the literal in the table,
  // such as 0.01, not one reached by arithmetic.
  EXPECT_EQ(setting->step, c.step);
  EXPECT_FALSE(setting->label.empty());
  // size() counts bytes, so a label with characters outside ASCII reaches the limit sooner.
  EXPECT_LE(setting->label.size(), 63u);
}

// One row per setting at its default. The two latency figures follow from the default rate and
// size: 256 / 48000 s is 5.333 ms, and the output has twice the frames.
INSTANTIATE_TEST_SUITE_P(
    Settings, VirtualSettingDescription,
    ::testing::Values(
        DescriptionCase{"sample-rate",
                        Kind::choice,
                        "48000",
                        {"44100", "48000", "88200", "96000", "192000"}},
        DescriptionCase{"preferred-buffer",
                        Kind::choice,
                        "256",
                        {"32", "64", "128", "256", "512", "1024", "2048"}},
        DescriptionCase{
            "loopback-delay", Kind::number, "0", {}, 0.0, 2000.0, 0.01},
        DescriptionCase{"loopback-polarity",
                        Kind::choice,
                        "normal",
                        {"normal", "inverted"}},
        DescriptionCase{"loopback-noise",
                        Kind::choice,
                        "off",
                        {"off", "-80 dBFS", "-60 dBFS", "-40 dBFS", "-100 dBFS",
                         "-120 dBFS"}},
        DescriptionCase{"test-skip-cycle-every",
                        Kind::number,
                        "0",
                        {},
                        0.0,
                        1'000'000.0,
                        1.0},
        DescriptionCase{
            "loopback-lowpass", Kind::number, "0", {}, 0.0, 100000.0, 0.1},
        DescriptionCase{
            "loopback-distortion-a2", Kind::number, "0", {}, -1.0, 1.0, 1e-6},
        DescriptionCase{
            "loopback-distortion-a3", Kind::number, "0", {}, -1.0, 1.0, 1e-6},
        DescriptionCase{
            "loopback-crosstalk", Kind::number, "-200", {}, -200.0, 0.0, 0.1},
        DescriptionCase{
            "input-latency", Kind::figure, "256 frames, 5.333 ms", {}},
        DescriptionCase{
            "output-latency", Kind::figure, "512 frames, 10.667 ms", {}}),
    [](const auto &info) {
      std::string name = info.param.id;
      // Setting ids hold hyphens, which GoogleTest does not accept in test names.
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

TEST(VirtualSettings, TheTestHookSaysItIsOne) {
  VirtualDevice device;
  const auto hook = find(device, "test-skip-cycle-every");
  ASSERT_TRUE(hook);
  // rfind with position 0 can match only at the very start, so this asks whether the label begins
  // with "Test:".
  EXPECT_EQ(hook->label.rfind("Test:", 0), 0u) << hook->label;
}

struct ApplyCase {
  const char *id;
  const char *value;
  // May differ from the text applied: "1000.50" is described as "1000.5".
  const char *shownAs;  // the value described afterwards
  SettingApplied whenStopped;
  SettingApplied whenStarted;
};

class VirtualSettingApply : public ::testing::TestWithParam<ApplyCase> {};

// Each row runs on two fresh devices, one stopped and one started, so the value kept by the first
// cannot affect the second.
TEST_P(VirtualSettingApply, TakesEffectNowOrAtTheNextStart) {
  const ApplyCase c = GetParam();
  {
    ManualDevice device;
    EXPECT_EQ(device.device.applySetting(c.id, c.value), c.whenStopped);
    EXPECT_EQ(valueOf(device.device, c.id), c.shownAs);
    // While stopped there is no stream to restart, so even a new sample rate must not ask for a
    // reset.
    EXPECT_EQ(device.events.resets.load(), 0);
  }
  ManualDevice device;
  ASSERT_TRUE(device.start(256));
  EXPECT_EQ(device.device.applySetting(c.id, c.value), c.whenStarted);
  EXPECT_EQ(valueOf(device.device, c.id), c.shownAs);
  // A value kept for the next start asks for a reset, as the contract says.
  EXPECT_EQ(device.events.resets.load(),
            c.whenStarted == SettingApplied::nextStart ? 1 : 0);
}

constexpr auto kNow = SettingApplied::now;
constexpr auto kNext = SettingApplied::nextStart;

INSTANTIATE_TEST_SUITE_P(
    Values, VirtualSettingApply,
    ::testing::Values(
        ApplyCase{"sample-rate", "96000", "96000", kNow, kNext},
        ApplyCase{"sample-rate", "44100", "44100", kNow, kNext},
        ApplyCase{"preferred-buffer", "32", "32", kNow, kNext},
        ApplyCase{"preferred-buffer", "2048", "2048", kNow, kNext},
        ApplyCase{"loopback-delay", "12.37", "12.37", kNow, kNow},
        ApplyCase{"loopback-delay", "1000.50", "1000.5", kNow, kNow},
        ApplyCase{"loopback-delay", "2000", "2000", kNow, kNow},
        ApplyCase{"loopback-delay", "0.01", "0.01", kNow, kNow},
        ApplyCase{"loopback-polarity", "inverted", "inverted", kNow, kNow},
        ApplyCase{"loopback-noise", "-60 dBFS", "-60 dBFS", kNow, kNow},
        ApplyCase{"loopback-noise", "-120 dBFS", "-120 dBFS", kNow, kNow},
        ApplyCase{"test-skip-cycle-every", "7", "7", kNow, kNow},
        ApplyCase{"loopback-lowpass", "10000", "10000", kNow, kNow},
        ApplyCase{"loopback-distortion-a2", "0.001", "0.001", kNow, kNow},
        ApplyCase{"loopback-distortion-a3", "-0.000001", "-0.000001", kNow,
                  kNow},
        ApplyCase{"loopback-crosstalk", "-60", "-60", kNow, kNow},
        ApplyCase{"loopback-crosstalk", "-200", "-200", kNow, kNow}));

struct RefusalCase {
  const char *id;
  const char *value;
};

class VirtualSettingRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Compares all settings and not just the one named, so a refusal that changed another setting or a
// latency figure on its way shows too.
TEST_P(VirtualSettingRefusal, LeavesEverySettingAsItWas) {
  const RefusalCase c = GetParam();
  VirtualDevice device(VirtualPacing::manual);
  const std::vector<Setting> before = device.settings();
  EXPECT_EQ(device.applySetting(c.id, c.value), SettingApplied::refused);
  const std::vector<Setting> after = device.settings();
  // Has to stop the test on a mismatch, since the loop reads both lists by the same index.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i)
    EXPECT_EQ(after[i].value, before[i].value) << after[i].id;
}

// The rows fall into a few kinds: unknown ids, values just past a limit (2000.01), values between
// steps (12.375 where the step is 0.01), and text that is not plainly a number (a comma, a
// trailing space, nan). Choices must match as text, so "48000.0" and "Inverted" fail. A figure is
// read-only and refuses even the text it shows at the defaults.
INSTANTIATE_TEST_SUITE_P(
    Values, VirtualSettingRefusal,
    ::testing::Values(RefusalCase{"no-such-setting", "1"}, RefusalCase{"", ""},
                      RefusalCase{"sample-rate", "22050"},
                      RefusalCase{"sample-rate", "48000.0"},
                      RefusalCase{"sample-rate", ""},
                      RefusalCase{"preferred-buffer", "16"},
                      RefusalCase{"preferred-buffer", "4096"},
                      RefusalCase{"preferred-buffer", "100"},
                      RefusalCase{"loopback-delay", "-0.01"},
                      RefusalCase{"loopback-delay", "2000.01"},
                      RefusalCase{"loopback-delay", "12.375"},
                      RefusalCase{"loopback-delay", "12,37"},
                      RefusalCase{"loopback-delay", "12.37 "},
                      RefusalCase{"loopback-delay", "nan"},
                      RefusalCase{"loopback-delay", "inf"},
                      RefusalCase{"loopback-delay", ""},
                      RefusalCase{"loopback-polarity", "Inverted"},
                      RefusalCase{"loopback-noise", "-20 dBFS"},
                      RefusalCase{"test-skip-cycle-every", "-1"},
                      RefusalCase{"test-skip-cycle-every", "2.5"},
                      RefusalCase{"test-skip-cycle-every", "1000001"},
                      RefusalCase{"loopback-lowpass", "-1"},
                      RefusalCase{"loopback-lowpass", "100000.1"},
                      RefusalCase{"loopback-lowpass", "10.05"},
                      RefusalCase{"loopback-distortion-a2", "1.5"},
                      RefusalCase{"loopback-distortion-a3", "0.0000001"},
                      RefusalCase{"loopback-distortion-a3", "nan"},
                      RefusalCase{"loopback-crosstalk", "1"},
                      RefusalCase{"loopback-crosstalk", "-200.1"},
                      RefusalCase{"loopback-crosstalk", "-60.05"},
                      RefusalCase{"input-latency", "256 frames, 5.333 ms"},
                      RefusalCase{"output-latency", "1"}));

// Rate and size are kept as text because they are applied as setting values; the test parses them
// again to check the numbers the device gives.
struct FigureCase {
  const char *rate;
  const char *preferred;
  const char *input;
  const char *output;
};

class VirtualLatencyFigures : public ::testing::TestWithParam<FigureCase> {};

// Sets both values before open(), then checks that the opened device agrees with what the figures
// were worked out from.
TEST_P(VirtualLatencyFigures, FollowThePreferredSizeAndTheRate) {
  const FigureCase c = GetParam();
  VirtualDevice device(VirtualPacing::manual);
  ASSERT_EQ(device.applySetting("sample-rate", c.rate), SettingApplied::now);
  ASSERT_EQ(device.applySetting("preferred-buffer", c.preferred),
            SettingApplied::now);
  EXPECT_EQ(valueOf(device, "input-latency"), c.input);
  EXPECT_EQ(valueOf(device, "output-latency"), c.output);
  device.open();
  // This is the size the device recommends, not one in use: no stream has been started here.
  EXPECT_EQ(device.bufferSizes().preferred, std::stoi(c.preferred));
  EXPECT_EQ(device.sampleRate(), std::stod(c.rate));
}

// The time is frames over rate, rounded to three decimals with trailing zeros dropped: 2048 /
// 44100 s is 46.440 ms and shows as 46.44. The output row is worked out from its own frame count,
// not by doubling the rounded input time: 64 / 192000 s gives 0.333 and 128 / 192000 s gives
// 0.667.
INSTANTIATE_TEST_SUITE_P(
    Choices, VirtualLatencyFigures,
    ::testing::Values(FigureCase{"48000", "256", "256 frames, 5.333 ms",
                                 "512 frames, 10.667 ms"},
                      FigureCase{"48000", "32", "32 frames, 0.667 ms",
                                 "64 frames, 1.333 ms"},
                      FigureCase{"96000", "1024", "1024 frames, 10.667 ms",
                                 "2048 frames, 21.333 ms"},
                      FigureCase{"44100", "2048", "2048 frames, 46.44 ms",
                                 "4096 frames, 92.88 ms"},
                      FigureCase{"192000", "64", "64 frames, 0.333 ms",
                                 "128 frames, 0.667 ms"}));

TEST(VirtualSettings, RateAndPreferredSizeWaitForTheNextStart) {
  ManualDevice device;
  ASSERT_TRUE(device.start(256));
  // Both are kept for the next start, so from here to the stop the device holds two sets of
  // values: those in use and those waiting.
  device.set("sample-rate", "96000");
  device.set("preferred-buffer", "64");
  // The running stream keeps what it started with.
  EXPECT_EQ(device.device.sampleRate(), 48000.0);
  EXPECT_EQ(device.device.bufferSizes().preferred, 256);
  // The tone's period is 64 frames, so its name tells the rate in use: 48000 / 64 = 750 Hz, and
  // 1500 Hz once 96000 has taken over.
  EXPECT_EQ(device.device.channelName(Direction::input, vd::kQuietToneInput),
            "Tone 750 Hz -20 dBFS");
  // The figures show what the next start brings.
  EXPECT_EQ(valueOf(device.device, "input-latency"), "64 frames, 0.667 ms");

  // Stopped, the device gives the figures the next start takes, so a host
  // sizes that start by them.
  device.device.stop();
  EXPECT_EQ(device.device.sampleRate(), 96000.0);
  EXPECT_EQ(device.device.bufferSizes().preferred, 64);
  // Started at 128 and not at the preferred 64, which shows that the size of a start leaves the
  // preferred size alone.
  ASSERT_TRUE(device.start(128));
  EXPECT_EQ(device.device.sampleRate(), 96000.0);
  EXPECT_EQ(device.device.bufferSizes().preferred, 64);
  EXPECT_EQ(device.device.channelName(Direction::input, vd::kQuietToneInput),
            "Tone 1500 Hz -20 dBFS");
}

TEST(VirtualSettings, TheToneKeepsItsExactLevelAtEveryRate) {
  for (int rate : vd::kSampleRates) {
    SCOPED_TRACE(rate);
    ManualDevice device;
    // Set before the start, so it applies at once and the stream runs at this rate.
    device.set("sample-rate", std::to_string(rate));
    ASSERT_TRUE(device.start(32));
    // 8 cycles of 32 frames give 256 samples, four periods of the tone. A cycle is half a period,
    // so a phase that was lost between cycles would break the repeat check.
    ASSERT_EQ(device.device.runCycles(8), 8);
    const auto &tone = device.handler.recorded[vd::kQuietToneInput];
    // A 64-sample period: the tone repeats exactly every 64 frames.
    for (std::size_t t = 64; t < tone.size(); ++t)
      ASSERT_EQ(tone[t], tone[t - 64]) << t;
    double sum = 0.0;
    // Half a period is enough: the square of a sine repeats every half period, so the mean over 32
    // samples equals the mean over all 64.
    for (std::size_t t = 0; t < 32; ++t) sum += double(tone[t]) * tone[t];
    // 10 log10 of the mean square is the rms level against 1.0, so -20 dB means a mean square of
    // 0.01 and a peak of about 0.141.
    EXPECT_NEAR(10.0 * std::log10(sum / 32.0), -20.0, 0.001);
  }
}

}  // namespace
}  // namespace quorvel::bassasio::testing
