// One run of the ASIO fuzzer: the call sequence an input reads, checked
// against what the fuzzer knows of the devices it listed and the state it
// put the host in. The calls are grouped by file: device and state
// (AsioSession.cpp), channels and figures, settings and notifications.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "BassASIO.h"
#include "CheckedCallbacks.h"
#include "FuzzInput.h"
#include "FuzzedDevices.h"

namespace quorvel::fuzz {

inline constexpr std::size_t kMaxChannels = 16;  // more than any device has

// What each channel's callback expects; reached by the device's cycle
// thread, so it lives as long as the process.
extern std::array<std::array<ChannelExpectation, kMaxChannels>, 2>
    channelExpectations;

class AsioSession {
 public:
  explicit AsioSession(FuzzInput &input) : in_(input) {}

  void run();

 private:
  bool initialised() const { return current_ >= 0; }
  // The device the setting calls and the panel reach: the current one, or
  // else the one whose Init failed last (so its settings can be mended).
  int settingsDevice() const { return initialised() ? current_ : failedInit_; }
  bool reachesSettings() const { return settingsDevice() >= 0; }
  FuzzedDevice &device() { return devices_[std::size_t(current_)]; }
  bool pickInput() { return in_.flag(); }
  // How the API is told `value`: any non-zero BOOL counts as true.
  BOOL asTruth(bool value) {
    static const BOOL kTrue[] = {BASS_ASIO_TRUE, 1, 2, BOOL(0x80000000u)};
    return value ? in_.pick(kTrue) : BASS_ASIO_FALSE;
  }

  // Devices and state.
  void step();  // one call, chosen by the input
  const quorvel::bassasio::testing::DriverScript *script();
  // The script of settingsDevice(), or null.
  const quorvel::bassasio::testing::DriverScript *settingsScript();
  std::size_t channelCount(bool input) const;
  DWORD pickChannel(bool input);
  // What the host answers for the channel arguments of a change; OK if the
  // change may go ahead.
  DWORD channelFailure(bool input, DWORD channel, bool change) const;
  BASS_ASIO_CHANNELINFO channelInfo(bool input, DWORD channel);
  std::string pickText(std::size_t maxLength);
  // Either null or the text, kept alive in `store`.
  const char *pickNullableText(std::string &store, std::size_t maxLength);
  void getDeviceInfo();
  void init();
  void forgetDevice();
  void free();
  // No callback may run once the device stopped.
  void disarm();
  // Sets what each channel's callback will be given: a group of the
  // channels joined to it, in its format, one cycle of `frames` frames.
  void arm(DWORD frames);
  void start();
  void stop();
  // Cycles of a started device whose cycles the fuzzer runs: each group's
  // callback runs once per cycle.
  void runCycles();
  // What a driver reports, posted as a scripted driver would.
  void postEvents();
  // The host lists other devices; the current one goes.
  void relist();
  void finish();

  // Channels and figures.
  void enable();
  void join();
  void setFormat();
  void channelGetInfo();
  // Rate, latency and the device's figures.
  void figures();

  // Settings, status, notifications and the panel.

  // The number of settings of the current device, or -1 if not known.
  long settingCount();
  DWORD pickSettingIndex();
  void settingGetInfo();
  void settingGetChoice();
  void settingSet();
  void settingSetDescribed();
  void setDriverDefault();
  void getStatus();
  void setNotify();
  void setPanelPresenter();
  void controlPanel();

  FuzzInput &in_;
  FuzzedDevices devices_;
  int current_ = -1;
  int failedInit_ = -1;
  std::size_t inputs_ = 0, outputs_ = 0;
  bool started_ = false;
  DWORD startedFrames_ = 0;
  std::array<std::array<bool, kMaxChannels>, 2> enabled_{};
  bool havePresenter_ = false;
  bool lostPosted_ = false;
  DWORD xrunsPosted_ = 0;
};

}  // namespace quorvel::fuzz
