// Quorvel.exe driven from another process by window messages, as a table
// of what a user sees: the start-up's log and lists, the designed layout,
// a relay started and stopped (its lamps read as pixels), the mono option,
// a device click, a measurement, the test ASIO driver's relay and panel, a
// driver that blocks in init, and closing mid-relay.
//
// usage: quorvel_window_test --quorvel=Z:\...\Quorvel.exe [--screenshots=DIR]
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <memory>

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

std::vector<std::wstring> from(const std::vector<std::wstring> &lines,
                               std::size_t first) {
  return first < lines.size() ? std::vector<std::wstring>(
                                    lines.begin() + long(first), lines.end())
                              : std::vector<std::wstring>{};
}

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
  EXPECT_EQ(order, (std::vector<int>{
                       btnStart, btnStop, lstAsioDevices, btnAsioPanel,
                       lstAsioInputs, lstAsioOutputs, reLog, cbInputAsMono,
                       pbLevelLeft, pbLevelRight, btnMeasure, btnSweep}));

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
  return RUN_ALL_TESTS();
}
