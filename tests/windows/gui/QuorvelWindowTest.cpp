// Quorvel.exe driven from another process by window messages, as a table
// of what a user sees: the start-up's log and lists, the designed layout,
// a relay started and stopped (its lamps read as pixels), the mono option,
// a device click, a measurement, the test ASIO driver's relay and panel, a
// driver that blocks in init, and closing mid-relay.
//
// usage: quorvel_window_test --quorvel=Z:\...\Quorvel.exe [--screenshots=DIR]
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "DebugOutput.h"
#include "FormColours.h"
#include "FormDesign.h"
#include "WindowDriver.h"

namespace {

using namespace quorvel::win32;
using wingui::QuorvelWindow;
using wingui::waitFor;
using namespace std::chrono_literals;

std::wstring quorvelExe;
std::wstring screenshotDir;

std::wstring wide(const char *text) {
  return std::wstring(text, text + strlen(text));
}

// The test ASIO driver is registered: it comes first, the virtual device
// last.
constexpr int kTestDriver = 0;
constexpr int kVirtualDevice = 1;

class QuorvelWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEnvironmentVariableW(L"QUORVEL_TEST_ASIO", nullptr);
    SetEnvironmentVariableW(L"QUORVEL_TEST_SAVE_FOLDER", nullptr);
  }
  // Starts Quorvel.exe with the test driver configured by `driverConfig`.
  std::unique_ptr<QuorvelWindow> launch(const wchar_t *driverConfig = nullptr) {
    SetEnvironmentVariableW(L"QUORVEL_TEST_ASIO", driverConfig);
    auto window = std::make_unique<QuorvelWindow>(quorvelExe);
    EXPECT_NE(window->form(), nullptr) << "no form shown";
    return window;
  }
  void shoot(const QuorvelWindow &window, const wchar_t *name) {
    if (!screenshotDir.empty())
      window.savePng(screenshotDir + L"\\" + name + L".png");
  }
};

// A lamp's fill, inside its one-pixel outline.
COLORREF lampFill(const QuorvelWindow &window, int lamp) {
  return window.pixel(lamp, 8, 8);
}

bool lampsAre(const QuorvelWindow &window, COLORREF colour) {
  for (int lamp : {shBass, shBassAsio, shBassAsioStarted})
    if (lampFill(window, lamp) != colour) return false;
  return true;
}

// A lamp or a level bar as a screen reader hears it through MSAA: its
// name, value and role; read only, and an alert exactly when it says a
// failure.
void expectHeard(const QuorvelWindow &window, int control,
                 const std::wstring &name, const std::wstring &value,
                 long role) {
  const wingui::AccessibleFacts facts = window.accessible(control);
  ASSERT_EQ(facts.found, S_OK) << "no accessible object for " << control;
  EXPECT_EQ(facts.name, name);
  EXPECT_EQ(facts.value, value) << "of " << control;
  EXPECT_EQ(facts.role, role) << "of " << control;
  EXPECT_TRUE(facts.state & STATE_SYSTEM_READONLY) << "of " << control;
  EXPECT_EQ(bool(facts.state & STATE_SYSTEM_ALERT_HIGH), value == L"failed")
      << "of " << control;
  EXPECT_FALSE(facts.state & STATE_SYSTEM_INVISIBLE) << "of " << control;
}

void expectLampsHeard(const QuorvelWindow &window, const std::wstring &state) {
  expectHeard(window, shBass, L"Bass: " + state, state, ROLE_SYSTEM_INDICATOR);
  expectHeard(window, shBassAsio, L"Bass ASIO: " + state, state,
              ROLE_SYSTEM_INDICATOR);
  expectHeard(window, shBassAsioStarted, L"Bass ASIO Started: " + state, state,
              ROLE_SYSTEM_INDICATOR);
}

// The bar's value is the figure its label shows (both change with every
// tick of the level display: read until they agree).
bool levelHeardAs(const QuorvelWindow &window, int bar,
                  const std::wstring &figure) {
  const wingui::AccessibleFacts facts = window.accessible(bar);
  return facts.found == S_OK && facts.value == figure &&
         facts.name == (bar == pbLevelLeft ? L"Level L" : L"Level R") &&
         facts.role == ROLE_SYSTEM_PROGRESSBAR &&
         (facts.state & STATE_SYSTEM_READONLY);
}

std::vector<std::wstring> from(const std::vector<std::wstring> &lines,
                               std::size_t first) {
  return first < lines.size() ? std::vector<std::wstring>(
                                    lines.begin() + long(first), lines.end())
                              : std::vector<std::wstring>{};
}

// Selects `device` as a user would and waits for its channels to show.
void selectDevice(QuorvelWindow &window, int device,
                  const wchar_t *firstInput) {
  window.selectByUser(lstAsioDevices, device);
  EXPECT_TRUE(waitFor([&] {
    const auto inputs = window.listItems(lstAsioInputs);
    return !inputs.empty() && inputs.front() == firstInput;
  })) << "no channels of device "
      << device;
}

// Waits for the log to grow by `count` lines past `before`; the new ones.
std::vector<std::wstring> newLines(const QuorvelWindow &window,
                                   std::size_t before, std::size_t count,
                                   std::chrono::milliseconds deadline = 15s) {
  return from(window.waitForLogLines(before + count, deadline), before);
}

// Starts a sweep of the virtual device's first loopback, as a user would;
// its dialog once shown, else null.
HWND openLoopbackSweep(QuorvelWindow &window) {
  selectDevice(window, kVirtualDevice, L"0 : Tone 750 Hz -20 dBFS");
  window.selectByUser(lstAsioInputs, 4);  // Loopback Out 1
  window.click(btnSweep);
  HWND dialog = nullptr;
  const bool shown = waitFor([&] {
    dialog = FindWindowW(L"QuorvelSweep", nullptr);
    return dialog != nullptr && IsWindowVisible(dialog);
  });
  return shown ? dialog : nullptr;
}

// The sweep dialog's status line.
std::wstring sweepStatus(HWND dialog) {
  wchar_t text[512] = {};
  GetWindowTextW(GetDlgItem(dialog, 1), text, 512);
  return text;
}

const std::vector<std::wstring> kStopLines = {
    L"Closing BASS and ASIO device...", L". ASIO device closed.",
    L". BASS closed."};

struct Relay {
  const char *name;
  int device;
  const wchar_t *deviceName, *input, *output;
  const wchar_t *latencies, *buffer, *level;
};

const Relay kRelays[] = {
    {"VirtualDevice", kVirtualDevice, L"Quorvel Virtual Device",
     L"0 : Tone 750 Hz -20 dBFS", L"0 : Out 1",
     L". Input latency: 5.333 ms | Output latency: 10.667 ms | Total "
     L"latency: 16.000 ms",
     L". Buffer : Min: 32 | Max: 2048 | Pref: 256 | Gran: -1", L"-20.0 dB"},
    // The test driver's inputs carry silence.
    {"TestAsioDriver", kTestDriver, L"Quorvel Test ASIO", L"0 : Test In 1",
     L"0 : Test Out 1",
     L". Input latency: 2.667 ms | Output latency: 2.667 ms | Total latency: "
     L"5.333 ms",
     L". Buffer : Min: 32 | Max: 1024 | Pref: 128 | Gran: -1", L"-100.0 dB"},
};

class RelayTest : public QuorvelWindowTest,
                  public ::testing::WithParamInterface<Relay> {};

TEST_F(QuorvelWindowTest, StartsWithTheDeviceSearchAndTheFirstDevicesChannels) {
  auto window = launch();
  ASSERT_NE(window->form(), nullptr);
  const auto lines = window->waitForLogLines(3);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], L"App starting...");
  EXPECT_EQ(lines[1], L"Search ASIO devices...");
  EXPECT_EQ(lines[2], L". 2 ASIO device(s) found.");
  EXPECT_EQ(window->listItems(lstAsioDevices),
            (std::vector<std::wstring>{L"Quorvel Test ASIO",
                                       L"Quorvel Virtual Device"}));
  EXPECT_EQ(window->listSelection(lstAsioDevices), kTestDriver);
  EXPECT_EQ(window->listItems(lstAsioInputs),
            (std::vector<std::wstring>{L"0 : Test In 1", L"1 : Test In 2"}));
  EXPECT_EQ(window->listItems(lstAsioOutputs),
            (std::vector<std::wstring>{L"0 : Test Out 1", L"1 : Test Out 2"}));
  EXPECT_TRUE(lampsAre(*window, kSilver));
  // The level display runs from the start: silence.
  EXPECT_TRUE(
      waitFor([&] { return window->text(lblLevelLeft) == L"-100.0 dB"; }));
  EXPECT_EQ(window->text(lblLatencyInput), L"0 ms");
  shoot(*window, L"startup");
}

// Registered for 32-bit programs only: not listed (a 64-bit program cannot
// load it), but named in the log.
TEST_F(QuorvelWindowTest, ADriverFor32BitProgramsOnlyIsNamedInTheLog) {
  constexpr wchar_t kKey[] = L"SOFTWARE\\ASIO\\Old 32-bit Interface";
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0,
                      KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  const std::wstring classId = L"{01234567-89AB-CDEF-0123-456789ABCDEF}";
  RegSetValueExW(key, L"CLSID", 0, REG_SZ,
                 reinterpret_cast<const BYTE *>(classId.c_str()),
                 DWORD((classId.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  auto window = launch();
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY, 0);
  ASSERT_NE(window->form(), nullptr);
  const auto lines = window->waitForLogLines(4);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[2], L". 2 ASIO device(s) found.");
  EXPECT_EQ(lines[3],
            L". ASIO driver for 32-bit programs only: Old 32-bit Interface");
  EXPECT_EQ(window->listItems(lstAsioDevices).size(), 2u);
}

TEST_F(QuorvelWindowTest, EveryControlSitsWhereTheDesignPutsIt) {
  auto window = launch();
  ASSERT_NE(window->form(), nullptr);
  struct Place {
    int id, left, top, width, height;
    const wchar_t *caption;
  };
  const Place places[] = {
      {btnStart, 16, 16, 75, 25, L"Start"},
      {btnStop, 97, 16, 75, 25, L"Stop"},
      {btnAsioPanel, 192, 16, 121, 25, L"ASIO panel control"},
      {shBass, 352, 16, 17, 17, nullptr},
      {shBassAsio, 352, 35, 17, 17, nullptr},
      {shBassAsioStarted, 352, 54, 17, 17, nullptr},
      {cbInputAsMono, 352, 77, 121, 17, L"Input as Mono"},
      {lblLatencyInput, 608, 18, 73, 15, nullptr},
      {lblLatencyOutput, 608, 37, 73, 15, nullptr},
      {lblLatencyTotal, 608, 56, 73, 15, nullptr},
      {lblBufSize, 608, 75, 73, 15, L"0 ms"},
      {pbLevelLeft, 29, 56, 213, 15, nullptr},
      {pbLevelRight, 29, 74, 213, 15, nullptr},
      {lblLevelLeft, 248, 56, 65, 15, nullptr},
      {lblLevelRight, 248, 74, 65, 15, nullptr},
      {lstAsioDevices, 16, 120, 241, 241, nullptr},
      {lstAsioInputs, 263, 120, 242, 241, nullptr},
      {lstAsioOutputs, 510, 120, 243, 241, nullptr},
      {reLog, 16, 367, 740, 186, nullptr},
      {Label4, 16, 101, -1, -1, L"ASIO devices"},
      {btnRefresh, 182, 95, 75, 23, L"Refresh"},
      {btnQuality, 684, 74, 72, 25, L"Quality..."},
      {lblMeasured, 633, 101, 120, 15, L"0 ms"},
      {Label7, 520, 18, -1, -1, L"Input latency : "},
  };
  RECT client{};
  GetClientRect(window->form(), &client);
  EXPECT_EQ(client.right, kClientWidth);
  EXPECT_EQ(client.bottom, kClientHeight);
  wchar_t title[32] = {};
  GetWindowTextW(window->form(), title, 32);
  EXPECT_STREQ(title, L"Quorvel");
  for (const Place &place : places) {
    SCOPED_TRACE(place.id);
    const RECT rect = window->clientRectOf(place.id);
    EXPECT_EQ(rect.left, place.left);
    EXPECT_EQ(rect.top, place.top);
    if (place.width >= 0) {
      EXPECT_EQ(rect.right - rect.left, place.width);
      EXPECT_EQ(rect.bottom - rect.top, place.height);
    }
    if (place.caption) {
      EXPECT_EQ(window->text(place.id), place.caption);
    }
  }
  // Value labels: aqua figures on black.
  EXPECT_EQ(window->pixel(lblBufSize, 1, 1), kBlack);
  // The lists' items are 13 pixels high.
  EXPECT_EQ(
      SendMessageW(window->control(lstAsioDevices), LB_GETITEMHEIGHT, 0, 0),
      13);
  EXPECT_EQ(SendMessageW(window->control(pbLevelLeft), PBM_GETRANGE, TRUE, 0),
            0);
  EXPECT_EQ(SendMessageW(window->control(pbLevelLeft), PBM_GETRANGE, FALSE, 0),
            100);

  // The tab order is the order of the focusable controls among the form's
  // children.
  std::vector<int> order;
  for (HWND child = GetWindow(window->form(), GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT))
    if (GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP)
      order.push_back(GetDlgCtrlID(child));
  EXPECT_EQ(order,
            (std::vector<int>{btnStart, btnStop, lstAsioDevices, btnAsioPanel,
                              lstAsioInputs, lstAsioOutputs, reLog,
                              cbInputAsMono, pbLevelLeft, pbLevelRight,
                              btnMeasure, btnSweep, btnRefresh, btnQuality}));

  // Resizing moves only the log's far edges.
  RECT frame{};
  GetWindowRect(window->form(), &frame);
  SetWindowPos(window->form(), nullptr, 0, 0, frame.right - frame.left + 100,
               frame.bottom - frame.top + 50, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(waitFor([&] {
    const RECT log = window->clientRectOf(reLog);
    return log.right - log.left == 840 && log.bottom - log.top == 236;
  }));
  const RECT start = window->clientRectOf(btnStart);
  EXPECT_EQ(start.left, 16);
  EXPECT_EQ(window->clientRectOf(lstAsioOutputs).right, 510 + 243);
}

TEST_P(RelayTest, StartsWithThirteenLinesAndLimeLampsThenStopsWithThree) {
  const Relay &relay = GetParam();
  auto window = launch();
  ASSERT_NE(window->form(), nullptr);
  const std::size_t startUp = window->waitForLogLines(3).size();
  expectLampsHeard(*window, L"off");
  if (relay.device != kTestDriver)
    selectDevice(*window, relay.device, relay.input);
  window->click(btnStart);
  const auto index = std::to_wstring(relay.device);
  const std::vector<std::wstring> expected = {
      std::wstring(L"Try open ASIO device \"") + relay.deviceName +
          L"\" with In = \"" + relay.input + L"\" and Out = \"" + relay.output +
          L"\"...",
      std::wstring(L". ASIO device selected = ") + relay.deviceName +
          L" (index = " + index + L").",
      std::wstring(L". ASIO input selected = ") + relay.input +
          L" (index = 0).",
      std::wstring(L". ASIO output selected = ") + relay.output +
          L" (index = 0).",
      L"BASS Init...",
      L". BASS Init OK.",
      L"BASS ASIO Init...",
      L". BASS ASIO Init OK.",
      L"BASS ASIO Start...",
      L". BASS ASIO Started OK.",
      L"Get ASIO Infos...",
      relay.latencies,
      relay.buffer};
  EXPECT_EQ(newLines(*window, startUp, expected.size()), expected);
  EXPECT_TRUE(waitFor([&] { return lampsAre(*window, kLime); }));
  // What a screen reader says of the lamps and bars: their names carry
  // their states.
  EXPECT_EQ(window->text(shBass), L"Bass: started");
  EXPECT_EQ(window->text(shBassAsioStarted), L"Bass ASIO Started: started");
  expectLampsHeard(*window, L"started");
  EXPECT_TRUE(
      waitFor([&] { return levelHeardAs(*window, pbLevelLeft, relay.level); }));
  EXPECT_TRUE(waitFor([&] {
    return levelHeardAs(*window, pbLevelRight, window->text(lblLevelRight));
  }));
  EXPECT_TRUE(waitFor([&] {
    return window->text(lblLevelLeft) == relay.level;
  })) << "left level "
      << window->text(lblLevelLeft).size();
  EXPECT_EQ(window->text(lblLatencyTotal),
            relay.device == kVirtualDevice ? L"16.000 ms" : L"5.333 ms");
  shoot(*window, (std::wstring(L"started-") +
                  std::wstring(relay.name, relay.name + strlen(relay.name)))
                     .c_str());

  const std::size_t started = startUp + expected.size();
  window->click(btnStop);
  EXPECT_EQ(newLines(*window, started, 3), kStopLines);
  EXPECT_TRUE(lampsAre(*window, kSilver));
  EXPECT_EQ(window->text(shBassAsio), L"Bass ASIO: off");
  expectLampsHeard(*window, L"off");
  EXPECT_EQ(window->text(pbLevelLeft),
            std::wstring(L"Left level: ") + window->text(lblLevelLeft));
  EXPECT_EQ(window->logLines().size(), started + 3);
}

// A driver that opened at start-up and fails to open again for Start: the
// Bass ASIO lamp turns red, and a screen reader hears it as failed, an
// alert, while the others keep their states.
TEST_F(QuorvelWindowTest, AFailedInitIsHeardOnItsLamp) {
  auto window = launch(L"initfail=no server&initfailsfrom=2");
  ASSERT_NE(window->form(), nullptr);
  const std::size_t startUp = window->waitForLogLines(3).size();
  window->click(btnStart);
  const auto lines = newLines(*window, startUp, 8);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[7].rfind(L". BASS ASIO Init Error : .", 0), 0u) << lines[7];
  EXPECT_TRUE(waitFor([&] { return lampFill(*window, shBassAsio) == kRed; }));
  expectHeard(*window, shBassAsio, L"Bass ASIO: failed", L"failed",
              ROLE_SYSTEM_INDICATOR);
  expectHeard(*window, shBassAsioStarted, L"Bass ASIO Started: off", L"off",
              ROLE_SYSTEM_INDICATOR);
}

INSTANTIATE_TEST_SUITE_P(Devices, RelayTest, ::testing::ValuesIn(kRelays),
                         [](const auto &info) { return info.param.name; });

// At 144 pixels per inch every design pixel is one and a half: the form
// scales to the monitor, as its manifest declares it does.
TEST_F(QuorvelWindowTest, ScalesTheDesignToTheDisplaysPixelsPerInch) {
  HKEY desktop = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr,
                      0, KEY_SET_VALUE, nullptr, &desktop, nullptr),
      ERROR_SUCCESS);
  const DWORD dpi = 144;
  RegSetValueExW(desktop, L"LogPixels", 0, REG_DWORD,
                 reinterpret_cast<const BYTE *>(&dpi), sizeof dpi);
  auto window = launch();
  RegDeleteValueW(desktop, L"LogPixels");
  RegCloseKey(desktop);
  ASSERT_NE(window->form(), nullptr);
  // 770 x 572 at 1.5, unless the screen (1024 x 768 here) is smaller: then
  // Windows keeps the frame on it.
  RECT client{};
  GetClientRect(window->form(), &client);
  EXPECT_LE(client.right, 1155);
  EXPECT_GT(client.right, 770);
  const RECT start = window->clientRectOf(btnStart);
  EXPECT_EQ(start.left, 24);
  EXPECT_EQ(start.top, 24);
  EXPECT_EQ(start.right - start.left, 113);  // 75 x 1.5, rounded
  const RECT log = window->clientRectOf(reLog);
  EXPECT_EQ(log.top, 551);  // 367 x 1.5, rounded
  // Its right margin, 14 design pixels, at 1.5.
  EXPECT_EQ(log.right, client.right - 21);
  EXPECT_EQ(
      SendMessageW(window->control(lstAsioDevices), LB_GETITEMHEIGHT, 0, 0),
      20);  // 13 x 1.5, rounded
}

// Mono relays the chosen input alone: only the left side follows it, and
// the right one keeps what it showed; stereo takes the next input (the
// -12 dBFS tone) as the right side.
TEST_F(QuorvelWindowTest, MonoRelaysTheOneInputAndLogsNothing) {
  auto window = launch();
  ASSERT_NE(window->form(), nullptr);
  selectDevice(*window, kVirtualDevice, L"0 : Tone 750 Hz -20 dBFS");
  const std::size_t before = window->waitForLogLines(3).size();
  window->click(cbInputAsMono);
  EXPECT_TRUE(window->checked(cbInputAsMono));
  window->click(btnStart);
  EXPECT_TRUE(
      waitFor([&] { return window->text(lblLevelLeft) == L"-20.0 dB"; }));
  Sleep(300);  // three ticks of the level display
  EXPECT_EQ(window->text(lblLevelRight), L"-100.0 dB");
  window->click(btnStop);
  // The check box itself writes no line: only Start's thirteen and Stop's
  // three.
  EXPECT_EQ(window->waitForLogLines(before + 16).size(), before + 16);

  window->click(cbInputAsMono);
  EXPECT_FALSE(window->checked(cbInputAsMono));
  window->click(btnStart);
  EXPECT_TRUE(
      waitFor([&] { return window->text(lblLevelRight) == L"-12.0 dB"; }));
  window->click(btnStop);
}

TEST_F(QuorvelWindowTest, ADeviceClickListsThatDevicesChannelsAndLogsNothing) {
  auto window = launch();
  ASSERT_NE(window->form(), nullptr);
  const std::size_t startUp = window->waitForLogLines(3).size();
  selectDevice(*window, kVirtualDevice, L"0 : Tone 750 Hz -20 dBFS");
  EXPECT_EQ(window->listItems(lstAsioInputs).size(), 6u);
  EXPECT_EQ(window->listItems(lstAsioOutputs).size(), 4u);
  EXPECT_EQ(window->listSelection(lstAsioInputs), 0);
  EXPECT_EQ(window->listSelection(lstAsioOutputs), 0);
  selectDevice(*window, kTestDriver, L"0 : Test In 1");
  EXPECT_EQ(window->listItems(lstAsioInputs).size(), 2u);
  EXPECT_EQ(window->logLines().size(), startUp);
}

// Refresh runs the device search again, with its lines, and selects the
// first device afresh.
TEST_F(QuorvelWindowTest, RefreshSearchesTheDevicesAgain) {
  auto window = launch();
  ASSERT_NE(window->form(), nullptr);
  const std::size_t startUp = window->waitForLogLines(3).size();
  selectDevice(*window, kVirtualDevice, L"0 : Tone 750 Hz -20 dBFS");
  window->click(btnRefresh);
  EXPECT_EQ(newLines(*window, startUp, 2),
            (std::vector<std::wstring>{L"Search ASIO devices...",
                                       L". 2 ASIO device(s) found."}));
  EXPECT_TRUE(waitFor([&] {
    const auto inputs = window->listItems(lstAsioInputs);
    return window->listSelection(lstAsioDevices) == kTestDriver &&
           !inputs.empty() && inputs.front() == L"0 : Test In 1";
  }));
}

// Measures and returns the round trip's log line at the preferred size.
std::wstring measureLine(const QuorvelWindow &window) {
  window.click(btnMeasure);
  std::wstring found;
  waitFor(
      [&] {
        for (const std::wstring &line : window.logLines())
          if (line.find(L". Round trip at 256 frames : ") == 0) found = line;
        return !found.empty();
      },
      30s);
  return found;
}

struct Measurement {
  const char *name;
  const wchar_t *storedLoopbackDelay;  // null: none stored
  const wchar_t *frames;
};

class MeasureTest : public QuorvelWindowTest,
                    public ::testing::WithParamInterface<Measurement> {
 protected:
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quorvel");
  }
};

const Measurement kMeasurements[] = {
    {"Loopback", nullptr, L"(768.000 frames)"},
    {"StoredLoopbackDelay", L"12.37", L"(780.370 frames)"},
};

TEST_P(MeasureTest, MeasuresTheVirtualLoopbackAsItsSettingsSay) {
  const Measurement &measurement = GetParam();
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quorvel");
  if (measurement.storedLoopbackDelay) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(
                  HKEY_CURRENT_USER, L"Software\\Quorvel\\Settings\\virtual", 0,
                  nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring value = measurement.storedLoopbackDelay;
    RegSetValueExW(key, L"loopback-delay", 0, REG_SZ,
                   reinterpret_cast<const BYTE *>(value.c_str()),
                   DWORD((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  auto window = launch();
  ASSERT_NE(window->form(), nullptr);
  selectDevice(*window, kVirtualDevice, L"0 : Tone 750 Hz -20 dBFS");
  window->selectByUser(lstAsioInputs, 4);  // Loopback Out 1
  ASSERT_EQ(window->listItems(lstAsioInputs)[4], L"4 : Loopback Out 1");
  const std::wstring found = measureLine(*window);
  EXPECT_NE(found.find(measurement.frames), std::wstring::npos) << found.size();
  EXPECT_NE(window->text(lblMeasured), L"0 ms");
  shoot(*window, L"measured");
}

INSTANTIATE_TEST_SUITE_P(VirtualDevice, MeasureTest,
                         ::testing::ValuesIn(kMeasurements),
                         [](const auto &info) { return info.param.name; });

class SettingsDialogTest : public QuorvelWindowTest {
 protected:
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quorvel");
  }
};

// The virtual device has no panel of its own: its settings list shows as
// the window's dialog, whose OK applies a value and keeps it for the next
// run.
TEST_F(SettingsDialogTest, SetsAndKeepsTheLoopbackDelay) {
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Quorvel");
  auto window = launch();
  ASSERT_NE(window->form(), nullptr);
  selectDevice(*window, kVirtualDevice, L"0 : Tone 750 Hz -20 dBFS");
  const std::size_t before = window->logLines().size();
  window->clickLater(btnAsioPanel);
  HWND dialog = nullptr;
  ASSERT_TRUE(waitFor([&] {
    dialog = FindWindowW(L"QuorvelDriverSettings", nullptr);
    // Shown once its rows are built.
    return dialog != nullptr && IsWindowVisible(dialog);
  })) << "no settings dialog";
  wchar_t title[128] = {};
  GetWindowTextW(dialog, title, 128);
  EXPECT_STREQ(title, L"Quorvel Virtual Device settings");
  EXPECT_FALSE(IsWindowEnabled(window->form()));
  // Each editor follows its label.
  HWND editor = nullptr;
  for (HWND child = GetWindow(dialog, GW_CHILD); child && !editor;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t text[128] = {};
    GetWindowTextW(child, text, 128);
    if (std::wstring(text) == L"Loopback extra delay, unreported (frames)")
      editor = GetWindow(child, GW_HWNDNEXT);
  }
  ASSERT_NE(editor, nullptr) << "no loopback delay row";
  SendMessageW(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"12.37"));
  PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  EXPECT_TRUE(waitFor([&] { return !IsWindow(dialog); }));
  EXPECT_TRUE(waitFor([&] { return IsWindowEnabled(window->form()) != 0; }));
  EXPECT_EQ(window->logLines().size(), before);

  wchar_t stored[32] = {};
  DWORD size = sizeof stored;
  EXPECT_EQ(
      RegGetValueW(HKEY_CURRENT_USER, L"Software\\Quorvel\\Settings\\virtual",
                   L"loopback-delay", RRF_RT_REG_SZ, nullptr, stored, &size),
      ERROR_SUCCESS);
  EXPECT_STREQ(stored, L"12.37");
  window->selectByUser(lstAsioInputs, 4);  // Loopback Out 1
  const std::wstring line = measureLine(*window);
  EXPECT_NE(line.find(L"(780.370 frames)"), std::wstring::npos) << line.size();
}

// Pixels of the client area within `tolerance` of `colour` on every channel.
std::size_t pixelsNear(const wingui::ScreenPixels &pixels, COLORREF colour,
                       int tolerance = 24) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 2 < pixels.rgb.size(); i += 3)
    if (std::abs(pixels.rgb[i] - GetRValue(colour)) <= tolerance &&
        std::abs(pixels.rgb[i + 1] - GetGValue(colour)) <= tolerance &&
        std::abs(pixels.rgb[i + 2] - GetBValue(colour)) <= tolerance)
      ++count;
  return count;
}

std::string fileBytes(const std::wstring &path) {
  std::string bytes;
  if (FILE *file = _wfopen(path.c_str(), L"rb")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;)
      bytes.append(buffer, n);
    fclose(file);
  }
  return bytes;
}

// A sweep over every size the virtual device takes (32 to 2048 frames),
// shown in its dialog as it goes, and cancelled by nothing; its plot drawn
// and saved as PNG, its figures as CSV.
TEST_F(QuorvelWindowTest, SweepsEverySizeIntoItsDialog) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"quorvel-sweep-" +
                              std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring csvPath = folder + L"\\sweep.csv",
                     pngPath = folder + L"\\sweep.png";
  DeleteFileW(csvPath.c_str());
  DeleteFileW(pngPath.c_str());
  SetEnvironmentVariableW(L"QUORVEL_TEST_SAVE_FOLDER", folder.c_str());
  auto window = launch();
  ASSERT_NE(window->form(), nullptr);
  const HWND dialog = openLoopbackSweep(*window);
  ASSERT_NE(dialog, nullptr) << "no sweep dialog";
  const auto status = [&] { return sweepStatus(dialog); };
  EXPECT_TRUE(
      waitFor([&] { return status() == L"7 of 7 buffer sizes measured"; }, 60s))
      << "status " << status().size();
  EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 2), LVM_GETITEMCOUNT, 0, 0), 7);
  // Each size has its line in the log too.
  std::size_t sizes = 0;
  for (const std::wstring &line : window->logLines())
    if (line.find(L". Round trip at ") == 0) ++sizes;
  EXPECT_EQ(sizes, 7u);

  // The plot shows both series: the reported frames in blue, the measured
  // in red (the sweep plot's colours), on white.
  const wingui::ScreenPixels plot = wingui::screenPixels(GetDlgItem(dialog, 3));
  ASSERT_GT(plot.width, 200);
  EXPECT_GT(pixelsNear(plot, RGB(40, 90, 200)), 100u);
  EXPECT_GT(pixelsNear(plot, RGB(210, 50, 40)), 100u);
  EXPECT_GT(pixelsNear(plot, RGB(255, 255, 255), 0), plot.rgb.size() / 3 / 2);
  if (!screenshotDir.empty())
    wingui::savePng(dialog, screenshotDir + L"\\sweep-dialog.png");

  // Saved where the test's folder says, in place of the Save As dialog.
  SendMessageW(GetDlgItem(dialog, 5), BM_CLICK, 0, 0);
  EXPECT_EQ(status(), L"Saved " + csvPath);
  const std::string csv = fileBytes(csvPath);
  EXPECT_EQ(csv.substr(0, csv.find('\n')).substr(0, 23),
            "buffer,run,sample_rate,");
  // A line per run: each of the 7 sizes ran at least once.
  EXPECT_GE(std::count(csv.begin(), csv.end(), '\n'), 8);
  SendMessageW(GetDlgItem(dialog, 4), BM_CLICK, 0, 0);
  EXPECT_EQ(status(), L"Saved " + pngPath);
  const std::string png = fileBytes(pngPath);
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The header's size, big-endian: the plot model's own 960 by 600.
  const auto be32 = [&](std::size_t at) {
    return (unsigned(std::uint8_t(png[at])) << 24) |
           (unsigned(std::uint8_t(png[at + 1])) << 16) |
           (unsigned(std::uint8_t(png[at + 2])) << 8) |
           unsigned(std::uint8_t(png[at + 3]));
  };
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(be32(16), 960u);
  EXPECT_EQ(be32(20), 600u);
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(dialog); }));
}

// A save that cannot be written says so in the status line, in red, with
// the path and the reason, and writes nothing.
TEST_F(QuorvelWindowTest, ASweepSavedWhereNoFolderIsSaysSo) {
  const std::wstring folder = L"Z:\\nonexistent-quorvel-folder";
  SetEnvironmentVariableW(L"QUORVEL_TEST_SAVE_FOLDER", folder.c_str());
  auto window = launch();
  ASSERT_NE(window->form(), nullptr);
  const HWND dialog = openLoopbackSweep(*window);
  ASSERT_NE(dialog, nullptr) << "no sweep dialog";
  const auto status = [&] { return sweepStatus(dialog); };
  ASSERT_TRUE(waitFor(
      [&] { return status() == L"7 of 7 buffer sizes measured"; }, 60s));
  for (const auto &[button, name] :
       {std::pair{5, L"sweep.csv"}, std::pair{4, L"sweep.png"}}) {
    SendMessageW(GetDlgItem(dialog, button), BM_CLICK, 0, 0);
    const std::wstring prefix =
        L"Could not save " + folder + L"\\" + name + L": ";
    const std::wstring line = status();
    EXPECT_EQ(line.substr(0, prefix.size()), prefix) << line.size();
    EXPECT_GT(line.size(), prefix.size());
    EXPECT_EQ(line.find(L'\n'), std::wstring::npos);
    EXPECT_TRUE(waitFor([&] {
      return pixelsNear(wingui::screenPixels(GetDlgItem(dialog, 1)), kRed, 40) >
             5;
    })) << "not in red";
  }
  PostMessageW(dialog, WM_CLOSE, 0, 0);
}

// The quality figures of the virtual loopback, into their dialog's table.
TEST_F(QuorvelWindowTest, MeasuresTheQualityFiguresIntoTheirDialog) {
  auto window = launch();
  ASSERT_NE(window->form(), nullptr);
  selectDevice(*window, kVirtualDevice, L"0 : Tone 750 Hz -20 dBFS");
  window->selectByUser(lstAsioInputs, 4);  // Loopback Out 1
  window->click(btnQuality);
  HWND dialog = nullptr;
  ASSERT_TRUE(waitFor([&] {
    dialog = FindWindowW(L"QuorvelQuality", nullptr);
    return dialog != nullptr && IsWindowVisible(dialog);
  })) << "no quality dialog";
  EXPECT_TRUE(waitFor(
      [&] {
        return SendMessageW(GetDlgItem(dialog, 2), LVM_GETITEMCOUNT, 0, 0) > 0;
      },
      90s))
      << "no figures";
  // Its plot: the response in blue first, then by the other button the
  // spectrum in grey with its harmonics marked in red (the plots' colours).
  HWND plot = GetDlgItem(dialog, 4);
  ASSERT_TRUE(waitFor([&] {
    return pixelsNear(wingui::screenPixels(plot), RGB(40, 90, 200)) > 100;
  })) << "no response drawn";
  EXPECT_LT(pixelsNear(wingui::screenPixels(plot), RGB(210, 50, 40)), 20u);
  SendMessageW(GetDlgItem(dialog, 6), BM_CLICK, 0, 0);
  EXPECT_TRUE(waitFor([&] {
    const wingui::ScreenPixels shown = wingui::screenPixels(plot);
    return pixelsNear(shown, RGB(60, 60, 60), 16) > 100 &&
           pixelsNear(shown, RGB(210, 50, 40)) > 20 &&
           pixelsNear(shown, RGB(40, 90, 200)) < 20;
  })) << "no spectrum drawn";
  if (!screenshotDir.empty())
    wingui::savePng(dialog, screenshotDir + L"\\quality-dialog.png");
  EXPECT_TRUE(IsWindowEnabled(window->control(btnQuality)) || waitFor([&] {
                return IsWindowEnabled(window->control(btnQuality)) != 0;
              }));
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(dialog); }));
}

// The driver's own panel, modal as real drivers' are: open past the
// deadline that marks a driver stuck, the form taking no command, and the
// driver still working once it is closed.
TEST_F(QuorvelWindowTest, TheDriversModalPanelHoldsTheFormButNotTheDriver) {
  auto window = launch(L"modalpanel=1");
  ASSERT_NE(window->form(), nullptr);
  const std::size_t startUp = window->waitForLogLines(3).size();
  window->clickLater(btnAsioPanel);
  HWND panel = nullptr;
  EXPECT_TRUE(waitFor([&] {
    panel = FindWindowW(L"#32770", L"Quorvel Test ASIO");
    return panel != nullptr;
  })) << "no panel";
  EXPECT_FALSE(IsWindowEnabled(window->form()));
  // The window still paints and answers meanwhile.
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutW(window->form(), WM_NULL, 0, 0,
                                  SMTO_ABORTIFHUNG, 1000, &answer));
  // A command that would free the driver is not taken.
  window->clickLater(btnStart);
  Sleep(4500);  // past the 4 s deadline of driver calls
  EXPECT_EQ(window->logLines().size(), startUp);
  PostMessageW(panel, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(waitFor([&] { return IsWindowEnabled(window->form()) != 0; }));
  // The panel wrote nothing; the driver is not counted stuck: it starts.
  EXPECT_EQ(window->logLines().size(), startUp);
  window->click(btnStart);
  const auto lines = newLines(*window, startUp, 13);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[9], L". BASS ASIO Started OK.");
  EXPECT_TRUE(waitFor([&] { return lampsAre(*window, kLime); }));
}

// A driver that blocks in init (as a real one does for seconds without its
// server): the window keeps answering and says what it waits for.
TEST_F(QuorvelWindowTest, ABlockingInitLeavesTheWindowAnsweringWithACaption) {
  auto window = launch(L"initdelay=3000");
  ASSERT_NE(window->form(), nullptr);
  std::wstring caption;
  EXPECT_TRUE(waitFor(
      [&] {
        caption = window->text(lblWaiting);
        return IsWindowVisible(window->control(lblWaiting)) && !caption.empty();
      },
      3s))
      << "no waiting caption";
  EXPECT_NE(caption.find(L"Quorvel Test ASIO"), std::wstring::npos);
  DWORD_PTR answer = 0;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(SendMessageTimeoutW(window->form(), WM_NULL, 0, 0,
                                  SMTO_ABORTIFHUNG, 1000, &answer));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  // Once the device is open the caption goes and the channels show.
  EXPECT_TRUE(waitFor(
      [&] {
        return !IsWindowVisible(window->control(lblWaiting)) &&
               window->listItems(lstAsioInputs).size() == 2;
      },
      15s));
}

TEST_F(QuorvelWindowTest, ClosingMidRelayLogsTheThreeClosingLines) {
  wingui::DebugOutput debug;
  ASSERT_TRUE(debug.listening());
  auto window = launch();
  ASSERT_NE(window->form(), nullptr);
  selectDevice(*window, kVirtualDevice, L"0 : Tone 750 Hz -20 dBFS");
  window->click(btnStart);
  EXPECT_TRUE(waitFor([&] { return lampsAre(*window, kLime); }));
  const DWORD id = window->processId();
  EXPECT_EQ(window->close(), 0u);
  const std::vector<std::string> lines = debug.of(id);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"Closing BASS and ASIO device...\n",
                                      ". ASIO device closed.\n",
                                      ". BASS closed.\n"}));
}

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--quorvel=", 0) == 0)
      quorvelExe = wide(argument.c_str() + 10);
    else if (argument.rfind("--screenshots=", 0) == 0)
      screenshotDir = wide(argument.c_str() + 14);
  }
  if (quorvelExe.empty()) {
    fprintf(stderr, "usage: %s --quorvel=PATH [--screenshots=DIR]\n", argv[0]);
    return 2;
  }
  // The accessible objects are asked from this thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  return RUN_ALL_TESTS();
}
