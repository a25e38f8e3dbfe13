// The window's behaviour without a window: the presenter over scripted
// devices and the virtual device, read back through a view that writes
// down what it is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "AsioRelay.h"
#include "BASS.h"
#include "BassASIO.h"
#include "DriverRegistry.h"
#include "ListingRemark.h"
#include "Presenter.h"
#include "ScriptedDevices.h"
#include "ScriptedDriver.h"
#include "ScriptedView.h"
#include "VirtualDevice.h"

using namespace std::chrono_literals;
using quorvel::bassasio::testing::DriverScript;
using quorvel::bassasio::testing::installScriptedDevices;
using quorvel::bassasio::testing::Scripts;
using namespace window_test;

namespace {

// The script is shared between the driver that reads it and the test that holds it, so a test can
// change it after the device has been listed and the driver acts on the new value.
std::shared_ptr<DriverScript> scripted(const std::string &name) {
  auto script = std::make_shared<DriverScript>();
  script->name = name;
  return script;
}

// A presenter over `scripts` after its form's creation.
class PresenterFixture : public ::testing::Test {
 protected:
  // No presenter is made here because each test chooses its devices first. A test calls one of the
  // create functions before it touches presenter_, which is null until then.
  void SetUp() override {}
  // Discovery is installed before the presenter exists, since formCreate searches for devices at
  // once. scripts_ keeps the same shared scripts, so changes made through it later reach the
  // listed drivers.
  void create(const Scripts &scripts) {
    scripts_ = scripts;
    quorvel::bassasio::testing::installScriptedDevices(scripts);
    createPresenter();
  }
  // Settings meant for the virtual device must be in store_ before this call, because they are
  // applied as the device is listed.
  void createOnVirtualDevice() {
    quorvel::bassasio::setDriverDiscovery([] {
      quorvel::bassasio::DriverList list;
      list.push_back(quorvel::bassasio::makeVirtualDevice(
          quorvel::bassasio::VirtualPacing::freeRunning));
      return list;
    });
    createPresenter();
  }
  void createPresenter() {
    // The third argument is the decimal separator, which is why the expected texts read "5,333 ms"
    // and not "5.333 ms".
    presenter_ = std::make_unique<Presenter>(view_, store_, ",");
    // This already lists the devices and logs the start-up lines, so view_ is not empty
    // afterwards. Tests that look at later actions note view_.calls.size() first and read on from
    // there.
    presenter_->formCreate();
  }
  // The presenter is closed before it is destroyed, and a test may have dropped it already, hence
  // the null check. The rest undoes process-wide state that the next test would inherit: the
  // stream library, the discovery function with the scripts it holds, and the flag and levels
  // shared with the relay callback.
  void TearDown() override {
    if (presenter_) presenter_->closing();
    presenter_.reset();
    BASS_Free();
    quorvel::bassasio::setDriverDiscovery(
        [] { return quorvel::bassasio::DriverList{}; });
    MonoInput.store(false);
    RmsLeft.store(0);
    RmsRight.store(0);
  }

  ScriptedView view_;
  MemoryStore store_;
  Scripts scripts_;
  // Declared last, so it would be destroyed before the view and the store it was built over.
  std::unique_ptr<Presenter> presenter_;
};

// The recorded log lines start with their colour, then the text. This list fits a start-up that
// finds two devices.
const std::vector<std::string> kStartUp = {"silver App starting...",
                                           "silver Search ASIO devices...",
                                           "lime . 2 ASIO device(s) found."};

// The 13 lines of a successful Start. Failure cases take the first 5 (up to "BASS Init..."), 7 (up
// to "BASS ASIO Init...") or 9 (up to "BASS ASIO Start...") and add their error, so a line
// inserted here shifts those counts. The latencies fit 256 and 512 frames at 48 kHz: 5.333 +
// 10.667 = 16 ms.
const std::vector<std::string> kStartOk = {
    "silver Try open ASIO device \"Scripted A\" with In = \"0 : In 1\" and "
    "Out = \"0 : Out 1\"...",
    "lime . ASIO device selected = Scripted A (index = 0).",
    "lime . ASIO input selected = 0 : In 1 (index = 0).",
    "lime . ASIO output selected = 0 : Out 1 (index = 0).",
    "silver BASS Init...",
    "lime . BASS Init OK.",
    "silver BASS ASIO Init...",
    "lime . BASS ASIO Init OK.",
    "silver BASS ASIO Start...",
    "lime . BASS ASIO Started OK.",
    "silver Get ASIO Infos...",
    "yellow . Input latency: 5,333 ms | Output latency: 10,667 ms | Total "
    "latency: 16,000 ms",
    "yellow . Buffer : Min: 64 | Max: 2048 | Pref: 256 | Gran: -1"};

// Logged by Stop, and also when a start fails late, when a refresh ends a relay and when a
// measurement takes the device over.
const std::vector<std::string> kStopLines = {
    "silver Closing BASS and ASIO device...", "lime . ASIO device closed.",
    "lime . BASS closed."};

std::vector<std::string> joined(
    std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto &part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// `count` must not exceed the number of lines, as the end iterator is not checked. The result is a
// copy, so a temporary list may be passed.
std::vector<std::string> prefix(const std::vector<std::string> &lines,
                                std::size_t count) {
  return {lines.begin(), lines.begin() + std::ptrdiff_t(count)};
}

// One user sequence after start-up, the lines it logs and the lamps it
// leaves (bass, bass ASIO, started: o(ff), l(ime), r(ed)).
struct Sequence {
  const char *name;
  // Runs after start-up with the scripts the listed drivers read. Setting a failure here leaves
  // the listing intact and affects what the user does next.
  std::function<void(Presenter &, Scripts &)> act;
  std::vector<std::string> lines;
  std::string lamps;
};

// GoogleTest finds this by its name and prints the case's name in a failure message instead of the
// bytes of the struct.
void PrintTo(const Sequence &sequence, std::ostream *os) {
  *os << sequence.name;
}

class PresenterSequences : public PresenterFixture,
                           public ::testing::WithParamInterface<Sequence> {};

TEST_P(PresenterSequences, LogsTheStagesInOrderAndSetsTheLamps) {
  // The second device gives the DeviceClick case an index 1 to choose; the other cases work on the
  // first.
  create({scripted("Scripted A"), scripted("Scripted B")});
  // Taken after start-up, so the lines compared below are those of the sequence alone.
  const std::size_t from = view_.calls.size();
  GetParam().act(*presenter_, scripts_);
  // The device's own news arrives from the host's thread.
  view_.pumpUntil(
      [&] { return view_.logSince(from).size() >= GetParam().lines.size(); },
      2s);
  // The wait above ends on the number of lines or after 2 s and its result is not checked; this
  // comparison is what fails, and it prints the lines that did arrive.
  EXPECT_EQ(view_.logSince(from), GetParam().lines);
  EXPECT_EQ(view_.lamps, GetParam().lamps);
}

// The code BASS_Init gives when the library is already initialised, as text for the expected error
// line.
const std::string kAlready = std::to_string(BASS_ERROR_ALREADY);

INSTANTIATE_TEST_SUITE_P(
    Window, PresenterSequences,
    ::testing::Values(
        Sequence{"Start", [](Presenter &p, Scripts &) { p.startClicked(); },
                 kStartOk, "lll"},
        Sequence{"Stop",
                 [](Presenter &p, Scripts &) {
                   p.startClicked();
                   p.stopClicked();
                 },
                 joined({kStartOk, kStopLines}), "ooo"},
        Sequence{"StreamLibraryTaken",
                 [](Presenter &p, Scripts &) {
                   // The test takes the stream library itself, so the presenter's own BASS_Init is
                   // the second one and fails. Start ends there with the first lamp red and the
                   // device untouched; TearDown's BASS_Free releases the library.
                   BASS_Init(0, 44100, 0, nullptr, nullptr);
                   p.startClicked();
                 },
                 joined({prefix(kStartOk, 5),
                         {"red . BASS Init Error : ." + kAlready}}),
                 "roo"},
        Sequence{"DeviceFailsToOpen",
                 [](Presenter &p, Scripts &s) {
                   // The device opened while it was listed, so its channels are known and the four
                   // selection lines still appear. The open that Start does is the one that fails,
                   // and the stream library stays initialised: "lro".
                   s[0]->opens = false;
                   p.startClicked();
                 },
                 joined({prefix(kStartOk, 7),
                         {"red . BASS ASIO Init Error : ." +
                          std::to_string(BASS_ASIO_ERROR_DRIVER)}}),
                 "lro"},
        Sequence{"DeviceFailsToStart",
                 [](Presenter &p, Scripts &s) {
                   // By now both libraries are initialised, so a failed start closes them again.
                   // That is why the stop lines follow the error and the lamps end as "ooo",
                   // unlike the failed open with "lro".
                   s[0]->starts = false;
                   p.startClicked();
                 },
                 joined({prefix(kStartOk, 9),
                         {"red . BASS ASIO Start error : " +
                          std::to_string(BASS_ASIO_ERROR_DRIVER)},
                         kStopLines}),
                 "ooo"},
        Sequence{"DeviceFailsToStartAndSaysWhy",
                 [](Presenter &p, Scripts &s) {
                   s[0]->starts = false;
                   // The driver's own explanation comes as a separate line after the close lines,
                   // not as part of the error line with the code.
                   s[0]->startFailure = "ports not connected";
                   p.startClicked();
                 },
                 joined({prefix(kStartOk, 9),
                         {"red . BASS ASIO Start error : " +
                          std::to_string(BASS_ASIO_ERROR_DRIVER)},
                         kStopLines,
                         {"red . ASIO device did not start : ports not "
                          "connected"}}),
                 "ooo"},
        Sequence{"NoInputSelected",
                 [](Presenter &p, Scripts &) {
                   // An index of -1 means nothing is selected. The check comes before either
                   // library is initialised, so there is nothing to close and no stop lines are
                   // expected.
                   p.inputSelected(-1);
                   p.startClicked();
                 },
                 {"silver Try open ASIO device \"Scripted A\" with In = "
                  "\"<none>\" and Out = \"0 : Out 1\"...",
                  "lime . ASIO device selected = Scripted A (index = 0).",
                  "red . No ASIO input selected (actual device input index = "
                  "-1) !"},
                 "ooo"},
        Sequence{"MonoWhileRelaying",
                 [](Presenter &p, Scripts &) {
                   p.startClicked();
                   // The box writes the flag the relay callback reads while the relay runs on: no
                   // restart, no log line and no lamp change.
                   p.monoChanged(true);
                   EXPECT_TRUE(MonoInput.load());
                 },
                 kStartOk, "lll"},
        Sequence{"DeviceLostWhileRelaying",
                 [](Presenter &p, Scripts &s) {
                   p.startClicked();
                   // The loss is raised through the driver's events, as a device would raise it.
                   // The third lamp turns red while the first two stay lime, since the presenter
                   // logs no closing of the libraries here.
                   s[0]->events->deviceLost("unplugged");
                 },
                 joined({kStartOk, {"red . ASIO device stopped : unplugged"}}),
                 "llr"},
        Sequence{"DeviceClick",
                 [](Presenter &p, Scripts &) { p.deviceClicked(1); },
                 {},
                 "ooo"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PresenterFixture, StartUpListsTheDevicesAndTheFirstOnesChannels) {
  auto b = scripted("Scripted B");
  // One input under another name makes the change of device visible in the input list.
  b->inputs = {"Mic"};
  create({scripted("Scripted A"), b});
  EXPECT_EQ(view_.logSince(0), kStartUp);
  EXPECT_EQ(view_.lamps, "ooo");
  // The view's lists and selections are indexed 0 for devices, 1 for inputs and 2 for outputs.
  EXPECT_EQ(view_.lists[0],
            (std::vector<std::string>{"Scripted A", "Scripted B"}));
  EXPECT_EQ(view_.lists[1], (std::vector<std::string>{"0 : In 1", "1 : In 2"}));
  EXPECT_EQ(view_.selected[0], 0);
  EXPECT_EQ(view_.selected[1], 0);
  EXPECT_EQ(view_.selected[2], 0);

  // A click on a device refills the channel lists from that device, without a relay being started.
  presenter_->deviceClicked(1);
  EXPECT_EQ(view_.lists[1], (std::vector<std::string>{"0 : Mic"}));
  EXPECT_EQ(presenter_->selectedDriverType(), "scripted");
}

TEST_F(PresenterFixture, ADeviceThatCannotBeOpenedFillsBothListsWithANotice) {
  auto broken = scripted("Scripted A");
  // Set before create, so here the open made for the listing fails and no channel names can be
  // read.
  broken->opens = false;
  create({broken});
  const std::string notice =
      "ASIO not active. Error code = " + std::to_string(BASS_ASIO_ERROR_DRIVER);
  // The notice stands as the one row of the input and output lists. Both are disabled so that it
  // cannot be picked as if it were a channel.
  for (int list : {1, 2}) {
    EXPECT_EQ(view_.lists[list], std::vector<std::string>{notice});
    EXPECT_FALSE(view_.enabled[list]);
  }
  const std::size_t from = view_.calls.size();
  // Measure gives its reason in the log although the lists hold a row: the notice does not count
  // as a selected output.
  presenter_->measureClicked();
  EXPECT_EQ(view_.logSince(from).back(),
            "red . Round trip not measured : no output selected");
}

TEST_F(PresenterFixture, WithoutDevicesTheListSaysSoInFrench) {
  create({});
  EXPECT_EQ(view_.logSince(0),
            (std::vector<std::string>{"silver App starting...",
                                      "silver Search ASIO devices...",
                                      "red . No ASIO device found."}));
  EXPECT_EQ(view_.lists[0], std::vector<std::string>{
                                "Aucun pilote ASIO détecté sur ce système."});
  // The message takes the place of a device name, so the list is disabled as the channel lists are
  // for their notice.
  EXPECT_FALSE(view_.enabled[0]);
}

TEST_F(PresenterFixture, LatencyLabelsUseTheUsersDecimalSeparator) {
  create({scripted("Scripted A")});
  presenter_->startClicked();
  EXPECT_EQ(view_.latencies.input, "5,333 ms");
  // The total is the sum of both directions, 5,333 + 10,667 ms, and not twice the input latency.
  EXPECT_EQ(view_.latencies.total, "16,000 ms");
  EXPECT_EQ(view_.latencies.bufferSize, "256");
}

TEST_F(PresenterFixture, TheTimerShowsLevelsOnlyWhenTheyChange) {
  create({scripted("Scripted A")});
  // The test writes the levels where the relay callback publishes them, so no relay has to run.
  // 0.1 is 20 * log10(0.1) = -20 dB; a level of 0 has no logarithm and is shown as -100 dB.
  RmsLeft.store(0.1f);
  RmsRight.store(0.0f);
  const std::size_t from = view_.calls.size();
  presenter_->timerTick();
  presenter_->timerTick();
  // Two ticks, one call: the second finds the same levels and leaves the view alone.
  ASSERT_EQ(view_.calls.size(), from + 1);
  EXPECT_EQ(view_.calls.back(), "levels -20,0 dB 67 -100,0 dB -67");
  EXPECT_EQ(DbLeft, -20.0f);
}

TEST_F(PresenterFixture, StoredSettingsReachTheDevicesAsTheyAreListed) {
  // Stored settings are a driver type, a setting's id and a value. The second entry shares the id
  // "mode" but has another type, so "slow" must not reach this driver.
  store_.stored = {{"scripted", "mode", "fast"}, {"other", "mode", "slow"}};
  auto script = scripted("Scripted A");
  quorvel::bassasio::Setting mode;
  mode.id = "mode";
  mode.kind = quorvel::bassasio::Setting::Kind::text;
  script->settings = {mode};
  create({script});
  EXPECT_EQ(
      script->applied,
      (std::vector<std::pair<std::string, std::string>>{{"mode", "fast"}}));
}

TEST_F(PresenterFixture, RefreshListsWhatTheHostFindsNowAfterEndingARelay) {
  create({scripted("Scripted A")});
  presenter_->startClicked();
  // Replaces the discovery while the relay still runs on the device from the first listing.
  // Nothing changes in the window until Refresh is clicked.
  installScriptedDevices({scripted("Scripted A"), scripted("Scripted B")});
  const std::size_t from = view_.calls.size();
  presenter_->refreshClicked();
  // The order matters: the relay is closed before the search begins, because the search replaces
  // the list the running device came from.
  EXPECT_EQ(view_.logSince(from), joined({kStopLines,
                                          {"silver Search ASIO devices...",
                                           "lime . 2 ASIO device(s) found."}}));
  EXPECT_EQ(view_.lists[0].size(), 2u);
  EXPECT_EQ(view_.selected[0], 0);
  EXPECT_EQ(view_.lamps, "ooo");
}

// The host is asked to list anew: a device that appeared since (a server
// started after the window) is listed without the discovery being changed.
TEST_F(PresenterFixture, RefreshFindsADeviceThatAppearedSince) {
  // The counter is shared with the discovery function, which stays installed until TearDown
  // replaces it and so outlives this test's body.
  auto listings = std::make_shared<int>(0);
  quorvel::bassasio::setDriverDiscovery([listings] {
    quorvel::bassasio::DriverList drivers;
    // The first listing returns one device, the second two: "Scripted A", then "Scripted A" and
    // "Scripted B".
    const int count = ++*listings;
    for (int i = 0; i < count; ++i)
      drivers.push_back(
          std::make_unique<quorvel::bassasio::testing::ScriptedDriver>(
              scripted("Scripted " + std::string(1, char('A' + i)))));
    return drivers;
  });
  // Called directly, as create would install a scripted discovery over the one above.
  createPresenter();
  ASSERT_EQ(view_.lists[0].size(), 1u);
  presenter_->refreshClicked();
  EXPECT_EQ(view_.lists[0].size(), 2u);
  // One listing at start-up and one for the refresh. A search that ran the discovery twice would
  // show here even if the list looked right.
  EXPECT_EQ(*listings, 2);
}

// Why a kind of device is missing (a JACK server name the driver refuses)
// follows the search's count, in red, with or without other devices.
TEST_F(PresenterFixture, ADeviceKindLeftUnlistedIsNamedWithItsReason) {
  static const char kRemark[] =
      "JACK server \"qqq...\" refused: its name has 300 characters, at most "
      "88 fit";
  for (const bool others : {true, false}) {
    quorvel::bassasio::setDriverDiscovery([others] {
      // The remark is made while the listing runs, which is how the presenter can tie it to this
      // search and log it after the count.
      quorvel::bassasio::remarkOnListing(kRemark);
      quorvel::bassasio::DriverList drivers;
      if (others)
        drivers.push_back(
            std::make_unique<quorvel::bassasio::testing::ScriptedDriver>(
                scripted("Scripted A")));
      return drivers;
    });
    const std::size_t from = view_.calls.size();
    createPresenter();
    const std::vector<std::string> expected = {
        "silver App starting...", "silver Search ASIO devices...",
        others ? "lime . 1 ASIO device(s) found."
               : "red . No ASIO device found.",
        std::string("red . ") + kRemark};
    EXPECT_EQ(view_.logSince(from), expected) << (others ? "others" : "none");
    // The presenter is ended inside the loop so that the next pass starts a new one on the same
    // view; `from` keeps the two logs apart. After the last pass presenter_ is null, which
    // TearDown allows for.
    presenter_->closing();
    presenter_.reset();
  }
}

// A driver that blocks in its init (one waiting on its server): the
// presenter answers at once, says after half a second what it waits for,
// and runs what the user did meanwhile once the device is open, in order.
TEST_F(PresenterFixture, ASlowOpenKeepsTheWindowAnsweringAndKeepsOrder) {
  auto slow = scripted("Scripted A");
  // Longer than the half second after which the waiting text appears, and well below the 5 s
  // deadline, so the open is slow but succeeds.
  slow->openDelay = 800ms;
  slow->openDeadline = 5s;
  create({slow});
  EXPECT_TRUE(view_.lists[1].empty()) << "the open is still under way";
  // Start is pressed while the device is still opening. It is held back, so the log compared below
  // has the start-up lines and nothing from Start yet.
  presenter_->startClicked();
  const std::vector<std::string> startUp = {"silver App starting...",
                                            "silver Search ASIO devices...",
                                            "lime . 1 ASIO device(s) found."};
  EXPECT_EQ(view_.logSince(0), startUp);

  auto hasLine = [this](const std::string &line) {
    const auto lines = view_.logSince(0);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  ASSERT_TRUE(view_.pumpUntil(
      [&] {
        // No window runs a timer here, so the test ticks the presenter itself between the pumps.
        presenter_->timerTick();
        return hasLine("lime . BASS ASIO Started OK.");
      },
      10s))
      << ::testing::PrintToString(view_.calls);
  // 16 lines are the 3 of start-up and the 13 of kStartOk. The condition above is met at "Started
  // OK", with three lines of device figures still to follow.
  view_.pumpUntil([&] { return view_.logSince(0).size() >= 16; }, 2s);
  EXPECT_EQ(view_.logSince(0), joined({startUp, kStartOk}));
  EXPECT_EQ(view_.lamps, "lll");
  const auto waiting =
      std::find(view_.calls.begin(), view_.calls.end(),
                "waiting Waiting for \"Scripted A\" to open...");
  ASSERT_NE(waiting, view_.calls.end());
  // The search begins at the waiting text, so the empty one it finds was set afterwards: the
  // notice was taken away again.
  EXPECT_NE(std::find(waiting, view_.calls.end(), "waiting "),
            view_.calls.end());
}

class PresenterOnVirtualDevice : public PresenterFixture {
 protected:
  // Out 1 to its loopback, input 4.
  void chooseLoop() {
    presenter_->outputSelected(0);
    presenter_->inputSelected(4);
  }
  // Pumps the view while it waits and returns false if the measurement is still running after 20
  // s. Callers assert it, since the results they read next would be incomplete.
  bool waitForIdle() {
    return view_.pumpUntil([this] { return !presenter_->measuring(); }, 20s);
  }
};

TEST_F(PresenterOnVirtualDevice, MeasureLogsTheFigureAndFreesTheDevice) {
  createOnVirtualDevice();
  chooseLoop();
  const std::size_t from = view_.calls.size();
  presenter_->measureClicked();
  EXPECT_TRUE(presenter_->measuring());
  EXPECT_EQ(view_.controls.measureCaption, "Measuring...");
  EXPECT_FALSE(view_.controls.sweepEnabled);
  ASSERT_TRUE(waitForIdle());

  const auto lines = view_.logSince(from);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("silver Measure round trip on \"Quorvel Virtual "
                           "Device\" from Out = \"0 : ",
                           0),
            0u)
      << lines[0];
  // 768 frames at 48 kHz are 16 ms. The measured and the reported figure agree, which leaves an
  // extra of 0 frames.
  EXPECT_EQ(lines[1],
            "yellow . Round trip at 256 frames : 16,000 ms (768,000 frames), "
            "reported 16,000 ms (768 frames), extra 0,000 frames (0,000 ms), "
            "polarity normal");
  EXPECT_EQ(view_.measured, "16,000 ms @ 256");
  EXPECT_EQ(view_.controls.measureCaption, "Measure");
  EXPECT_TRUE(view_.controls.sweepEnabled);
  // Discovery's hold on the device is back.
  BASS_ASIO_INFO info;
  // The call needs an open device, so its success shows that the device was opened again after the
  // measurement.
  EXPECT_TRUE(BASS_ASIO_GetInfo(&info));
}

TEST_F(PresenterOnVirtualDevice, MeasureStopsARelayFirst) {
  createOnVirtualDevice();
  chooseLoop();
  presenter_->startClicked();
  ASSERT_EQ(view_.lamps, "lll");
  const std::size_t from = view_.calls.size();
  presenter_->measureClicked();
  // The relay is closed within the click, before the measurement logs its first line, so the three
  // stop lines are there without pumping.
  EXPECT_EQ(prefix(view_.logSince(from), 3), kStopLines);
  EXPECT_EQ(view_.lamps, "ooo");
  ASSERT_TRUE(waitForIdle());
}

TEST_F(PresenterOnVirtualDevice, PressedAgainItCancels) {
  createOnVirtualDevice();
  chooseLoop();
  const std::size_t from = view_.calls.size();
  presenter_->measureClicked();
  // The second press ends the run at once, and measuring() is already false before the view is
  // pumped. The red line is looked for after the pump.
  presenter_->measureClicked();
  EXPECT_FALSE(presenter_->measuring());
  view_.pump();
  const auto lines = view_.logSince(from);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("red . Round trip at 256 frames not measured : ", 0),
            0u)
      << lines[1];
}

TEST_F(PresenterOnVirtualDevice, SweepLogsEverySizeAndReportsToItsDialog) {
  createOnVirtualDevice();
  chooseLoop();
  const std::size_t from = view_.calls.size();
  presenter_->sweepClicked();
  EXPECT_EQ(view_.sweepsOpened, 1);
  ASSERT_TRUE(waitForIdle());
  int yellow = 0;
  for (const std::string &line : view_.logSince(from))
    if (line.rfind("yellow . Round trip at ", 0) == 0) ++yellow;
  // One yellow line for each buffer size measured; the report and the final status below must give
  // the same count of 7.
  EXPECT_EQ(yellow, 7);
  EXPECT_EQ(view_.sweepReport.buffers.size(), 7u);
  EXPECT_EQ(view_.calls.back(), "sweep status 7 of 7 buffer sizes measured");
  // The label stays Measure's.
  EXPECT_EQ(view_.measured, "");
}

TEST_F(PresenterOnVirtualDevice, ClosingTheSweepDialogCancelsTheSweep) {
  createOnVirtualDevice();
  chooseLoop();
  presenter_->sweepClicked();
  // Closing the dialog has the same effect as a second press of Measure: the run ends at once and
  // the button gets its caption back.
  presenter_->sweepClosed();
  EXPECT_FALSE(presenter_->measuring());
  EXPECT_EQ(view_.controls.measureCaption, "Measure");
}

// A second harmonic of known answer: y = x + 0.001 x^2 gives H2 at
// 0.001 A / 2 of a tone of peak A, -67.03 dB at -1 dB FS.
constexpr double kSquareH2Db = -67.03;

TEST_F(PresenterOnVirtualDevice, QualityLogsItsFiguresAndReportsToItsDialog) {
  // Sets the factor of the squared term in the virtual loop to 0.001. It must be stored before the
  // device is listed, or the loop would not have the distortion that kSquareH2Db assumes.
  store_.stored = {{"virtual", "loopback-distortion-a2", "0.001"}};
  createOnVirtualDevice();
  chooseLoop();
  const std::size_t from = view_.calls.size();
  presenter_->qualityClicked();
  EXPECT_TRUE(presenter_->measuring());
  EXPECT_EQ(view_.qualityOpened, 1);
  EXPECT_EQ(view_.controls.measureCaption, "Measuring...");
  EXPECT_FALSE(view_.controls.sweepEnabled);
  EXPECT_FALSE(view_.controls.qualityEnabled);
  ASSERT_TRUE(waitForIdle());

  const auto lines = view_.logSince(from);
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("silver Measure quality on \"Quorvel Virtual "
                           "Device\" from Out = \"0 : ",
                           0),
            0u)
      << lines[0];
  // -67.03 dB shows as "-67,0" with a decimal comma. THD+N below shows the same figure, so the
  // loop's noise is too low to move the first decimal.
  EXPECT_EQ(lines[1].rfind("yellow . Quality : THD -67,0", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find(", THD+N -67,0"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(" dB, noise "), std::string::npos) << lines[1];

  ASSERT_TRUE(view_.qualityReport.has_value());
  const auto &report = *view_.qualityReport;
  ASSERT_TRUE(report.distortion.has_value());
  ASSERT_GE(report.distortion->harmonics.harmonics.size(), 1u);
  // The first entry is the second harmonic, as the fundamental is not in the list. The log line
  // has been rounded; this checks the figure itself.
  EXPECT_NEAR(report.distortion->harmonics.harmonics[0].db, kSquareH2Db, 0.05);
  EXPECT_TRUE(report.response.has_value());
  EXPECT_FALSE(report.spectrum.empty());
  ASSERT_EQ(report.loops.size(), 1u);
  EXPECT_EQ(report.loops[0].output, 0);
  EXPECT_EQ(report.loops[0].input, 4);

  // The bar went up as the program played, and ends full.
  int statuses = 0, last = -1;
  // Equal percentages may follow each other, but a lower one may not. `last` starts at -1 so that
  // a first status of 0 counts as rising.
  bool rising = true;
  for (const std::string &call : view_.calls) {
    if (call.rfind("quality status ", 0) != 0) continue;
    // "quality status " is 15 characters long. std::stoi reads the number there and stops at the
    // first character that is not a digit.
    const int percent = std::stoi(call.substr(15));
    rising = rising && percent >= last;
    last = percent;
    ++statuses;
  }
  EXPECT_TRUE(rising);
  EXPECT_GT(statuses, 3);
  EXPECT_EQ(view_.qualityPercent, 100);
  EXPECT_FALSE(view_.qualityFailed);
  EXPECT_EQ(view_.qualityStatus.rfind("Measured in ", 0), 0u)
      << view_.qualityStatus;

  EXPECT_EQ(view_.controls.measureCaption, "Measure");
  EXPECT_TRUE(view_.controls.qualityEnabled);
  BASS_ASIO_INFO info;
  EXPECT_TRUE(BASS_ASIO_GetInfo(&info));
}

// Closing the dialog, or Measure (showing "Measuring..."), cancels.
class QualityCancelled
    : public PresenterOnVirtualDevice,
      public ::testing::WithParamInterface<void (Presenter::*)()> {};

TEST_P(QualityCancelled, WithARedLineAndNoFigures) {
  createOnVirtualDevice();
  chooseLoop();
  const std::size_t from = view_.calls.size();
  presenter_->qualityClicked();
  (presenter_.get()->*GetParam())();
  EXPECT_FALSE(presenter_->measuring());
  view_.pump();
  const auto lines = view_.logSince(from);
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[1].rfind("red . Quality not measured : ", 0), 0u) << lines[1];
  EXPECT_TRUE(view_.qualityFailed);
  // A cancelled run hands over no report, not even with the part measured so far; the dialog is
  // told it failed.
  EXPECT_FALSE(view_.qualityReport.has_value());
  EXPECT_EQ(view_.controls.measureCaption, "Measure");
  BASS_ASIO_INFO info;
  EXPECT_TRUE(BASS_ASIO_GetInfo(&info));
}

INSTANTIATE_TEST_SUITE_P(Presenter, QualityCancelled,
                         ::testing::Values(&Presenter::qualityClosed,
                                           &Presenter::measureClicked),
                         [](const auto &info) {
                           // Names are chosen by position, so the order of the two methods above
                           // must stay in step with them. A pointer to a member function has no
                           // text that could serve as a test name.
                           return std::string(info.index == 0
                                                  ? "ClosingTheDialog"
                                                  : "PressingMeasure");
                         });

TEST_F(PresenterOnVirtualDevice, ClosingAnIdleQualityDialogDoesNothing) {
  createOnVirtualDevice();
  chooseLoop();
  const std::size_t from = view_.calls.size();
  presenter_->qualityClosed();
  // No call at all, so closing the dialog after a finished run neither logs a cancellation nor
  // touches the buttons.
  EXPECT_EQ(view_.calls.size(), from);
}

TEST_F(PresenterOnVirtualDevice, QualityStopsARelayFirst) {
  createOnVirtualDevice();
  chooseLoop();
  presenter_->startClicked();
  ASSERT_EQ(view_.lamps, "lll");
  const std::size_t from = view_.calls.size();
  presenter_->qualityClicked();
  EXPECT_EQ(prefix(view_.logSince(from), 3), kStopLines);
  EXPECT_EQ(view_.lamps, "ooo");
  EXPECT_TRUE(presenter_->measuring());
  ASSERT_TRUE(waitForIdle());
}

TEST_F(PresenterOnVirtualDevice, QualityWaitsForARoundTripToEnd) {
  createOnVirtualDevice();
  chooseLoop();
  presenter_->measureClicked();
  const std::size_t from = view_.calls.size();
  // Quality neither queues nor cancels while a round trip runs: the click leaves no trace in the
  // view, and the measurement goes on to its end.
  presenter_->qualityClicked();
  EXPECT_EQ(view_.qualityOpened, 0);
  EXPECT_EQ(view_.calls.size(), from);
  ASSERT_TRUE(waitForIdle());
}

// Quality refused where there is nothing to measure: one silver line, one
// red reason, no dialog.
struct QualityRefusal {
  const char *name;
  // A function and not a list, so the scripts are made when the test runs.
  std::function<Scripts()> devices;
  std::string reason;
};

class QualityRefused : public PresenterFixture,
                       public ::testing::WithParamInterface<QualityRefusal> {};

TEST_P(QualityRefused, WithItsReason) {
  create(GetParam().devices());
  const std::size_t from = view_.calls.size();
  presenter_->qualityClicked();
  const auto lines = view_.logSince(from);
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  // Only the start is compared, because the device named in the rest of the line differs between
  // the cases.
  EXPECT_EQ(lines[0].rfind("silver Measure quality on ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "red . Quality not measured : " + GetParam().reason);
  EXPECT_EQ(view_.qualityOpened, 0);
  EXPECT_FALSE(presenter_->measuring());
}

INSTANTIATE_TEST_SUITE_P(
    Presenter, QualityRefused,
    ::testing::Values(QualityRefusal{"NoDevice", [] { return Scripts{}; },
                                     "no device selected"},
                      QualityRefusal{"DeviceThatCannotOpen",
                                     [] {
                                       auto broken = scripted("Scripted A");
                                       // The device is listed but its channels could not be read,
                                       // so the reason is the missing output, the same one Measure
                                       // gives for such a device.
                                       broken->opens = false;
                                       return Scripts{broken};
                                     },
                                     "no output selected"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
