// Drives the ASIO host's C API with call sequences read from the input, on
// the virtual device and on scripted drivers whose answers the input also
// chooses: every call in any state, channels enabled, joined and formatted
// any way, settings read and written with null pointers and random text,
// cycles run by hand or by the device's own thread. Every answer is checked
// against what the fuzzer knows; the callbacks check what they are given.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "BassASIO.h"
#include "CheckedCallbacks.h"
#include "DriverDefaults.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "FuzzedDevices.h"

namespace quorvel::fuzz {
namespace {

constexpr int kMaxSteps = 384;
constexpr std::size_t kMaxChannels = 16;  // more than any fuzzed device has

// Reached by the device's cycle thread: lives as long as the process.
std::array<std::array<ChannelExpectation, kMaxChannels>, 2> expectations;
BOOL panelAnswer = BASS_ASIO_TRUE;

void expectOutcome(bool succeeded, DWORD failureCode) {
  FUZZ_EXPECT(BASS_ASIO_ErrorGetCode() ==
              (succeeded ? DWORD{BASS_ASIO_OK} : failureCode));
}
void expectResult(BOOL result, bool succeeded, DWORD failureCode) {
  FUZZ_EXPECT(result == (succeeded ? BASS_ASIO_TRUE : BASS_ASIO_FALSE));
  expectOutcome(succeeded, failureCode);
}
bool terminated(const char *field, std::size_t size) {
  return std::memchr(field, 0, size) != nullptr;
}
bool validFormat(DWORD format) {
  return format == BASS_ASIO_FORMAT_16BIT || format == BASS_ASIO_FORMAT_32BIT ||
         format == BASS_ASIO_FORMAT_FLOAT;
}
// Whether a driver that lists these sizes may be asked for `frames`.
bool withinSizes(const asio::BufferSizes &sizes, int frames) {
  if (frames < sizes.minimum || frames > sizes.maximum) return false;
  if (sizes.granularity == -1) return (frames & (frames - 1)) == 0;
  if (sizes.granularity > 0)
    return (frames - sizes.minimum) % sizes.granularity == 0;
  return true;
}

class AsioSession {
 public:
  explicit AsioSession(FuzzInput &input) : in_(input) {}

  void run() {
    devices_.install(in_);
    for (int step = 0; step < kMaxSteps && !in_.exhausted(); ++step) step_();
    finish();
  }

 private:
  void step_() {
    switch (in_.below(22)) {
      case 0:
        getDeviceInfo();
        break;
      case 1:
      case 2:
        init();
        break;
      case 3:
        free();
        break;
      case 4:
        start();
        break;
      case 5:
        stop();
        break;
      case 6:
        enable();
        break;
      case 7:
        join();
        break;
      case 8:
        setFormat();
        break;
      case 9:
        channelGetInfo();
        break;
      case 10:
        figures();
        break;
      case 11:
        settingGetInfo();
        break;
      case 12:
        settingGetChoice();
        break;
      case 13:
        settingSet();
        break;
      case 14:
        setDriverDefault();
        break;
      case 15:
        getStatus();
        break;
      case 16:
        setNotify();
        break;
      case 17:
        setPanelPresenter();
        break;
      case 18:
        controlPanel();
        break;
      case 19:
      case 20:
        runCycles();
        break;
      case 21:
        in_.below(4) == 0 ? relist() : postEvents();
        break;
    }
  }

  bool initialised() const { return current_ >= 0; }
  FuzzedDevice &device() { return devices_[std::size_t(current_)]; }
  const asio::testing::DriverScript *script() {
    return initialised() ? device().script.get() : nullptr;
  }
  std::size_t channelCount(bool input) const {
    return input ? inputs_ : outputs_;
  }
  bool pickInput() { return in_.flag(); }
  DWORD pickChannel(bool input) {
    const auto count = DWORD(channelCount(input));
    switch (in_.below(6)) {
      case 0:
        return count;  // one past the last
      case 1:
        return in_.u32();
      case 2:
        return DWORD(-1);
      default:
        return in_.below(std::max<DWORD>(count, 1));
    }
  }
  // What the host answers for the channel arguments of a change; OK if the
  // change may go ahead.
  DWORD channelFailure(bool input, DWORD channel, bool change) const {
    if (!initialised()) return BASS_ASIO_ERROR_INIT;
    if (channel >= channelCount(input)) return BASS_ASIO_ERROR_ILLPARAM;
    if (change && started_) return BASS_ASIO_ERROR_START;
    return BASS_ASIO_OK;
  }
  BASS_ASIO_CHANNELINFO channelInfo(bool input, DWORD channel) {
    BASS_ASIO_CHANNELINFO info;
    FUZZ_EXPECT(BASS_ASIO_ChannelGetInfo(input, channel, &info));
    return info;
  }
  std::string pickText(std::size_t maxLength) {
    static const char *const kWords[] = {"buffer",  "period",   "device", "",
                                         "virtual", "scripted", "jack"};
    return in_.flag() ? in_.pick(kWords) : in_.text(maxLength);
  }
  // Either null or the text, kept alive in `store`.
  const char *pickNullableText(std::string &store, std::size_t maxLength) {
    if (in_.below(6) == 0) return nullptr;
    store = pickText(maxLength);
    return store.c_str();
  }

  void getDeviceInfo() {
    const DWORD index =
        in_.below(4) == 0 ? in_.u32() : in_.below(DWORD(devices_.size() + 2));
    const bool null = in_.below(6) == 0;
    BASS_ASIO_DEVICEINFO info{};
    const BOOL result = BASS_ASIO_GetDeviceInfo(index, null ? nullptr : &info);
    const bool expected = !null && index < devices_.size();
    expectResult(result, expected,
                 null ? BASS_ASIO_ERROR_ILLPARAM : BASS_ASIO_ERROR_DEVICE);
    if (!expected) return;
    FUZZ_EXPECT(info.name && info.driver);
    const FuzzedDevice &listed = devices_[index];
    FUZZ_EXPECT(std::string(info.driver) ==
                (listed.scripted() ? "scripted" : "virtual"));
    if (listed.scripted()) FUZZ_EXPECT(info.name == listed.script->name);
  }

  void init() {
    static const int kDevices[] = {-1, 0, 1,  2,
                                   3,  4, -2, std::numeric_limits<int>::min()};
    static const DWORD kFlags[] = {0, BASS_ASIO_THREAD, 2, 0x80000000u};
    const int index = in_.flag() ? int(in_.u32()) : in_.pick(kDevices);
    const DWORD flags = in_.pick(kFlags);
    const int resolved = index == -1 ? 0 : index;
    const bool exists =
        resolved >= 0 && std::size_t(resolved) < devices_.size();
    DWORD failure = BASS_ASIO_OK;
    if (initialised())
      failure = BASS_ASIO_ERROR_ALREADY;
    else if (flags & ~DWORD{BASS_ASIO_THREAD})
      failure = BASS_ASIO_ERROR_ILLPARAM;
    else if (!exists)
      failure = BASS_ASIO_ERROR_DEVICE;
    else if (devices_[std::size_t(resolved)].scripted() &&
             !devices_[std::size_t(resolved)].script->opens)
      failure = BASS_ASIO_ERROR_DRIVER;
    const BOOL result = BASS_ASIO_Init(index, flags);
    expectResult(result, failure == BASS_ASIO_OK, failure);
    // The host forgets the events of the last session once it opens.
    if (failure == BASS_ASIO_OK || failure == BASS_ASIO_ERROR_DRIVER)
      lostPosted_ = false, xrunsPosted_ = 0;
    if (failure != BASS_ASIO_OK) return;
    current_ = resolved;
    BASS_ASIO_INFO info;
    FUZZ_EXPECT(BASS_ASIO_GetInfo(&info));
    FUZZ_EXPECT(info.initflags == flags);
    inputs_ = info.inputs;
    outputs_ = info.outputs;
    FUZZ_EXPECT(inputs_ <= kMaxChannels && outputs_ <= kMaxChannels);
    if (const auto *s = script()) {
      FUZZ_EXPECT(inputs_ == s->inputs.size() && outputs_ == s->outputs.size());
    }
    for (auto &direction : enabled_) direction.fill(false);
  }

  void forgetDevice() {
    current_ = -1;
    started_ = false;
    inputs_ = outputs_ = 0;
  }

  void free() {
    const BOOL result = BASS_ASIO_Free();
    expectResult(result, initialised(), BASS_ASIO_ERROR_INIT);
    if (initialised()) disarm();
    forgetDevice();
  }

  // No callback may run once the device stopped.
  void disarm() {
    for (auto &direction : expectations)
      for (auto &expected : direction) expected.frameBytes = 0;
  }

  // Sets what each channel's callback will be given: a group of the
  // channels joined to it, in its format, one cycle of `frames` frames.
  void arm(DWORD frames) {
    for (int input = 0; input < 2; ++input) {
      const std::size_t count = channelCount(input);
      std::vector<BASS_ASIO_CHANNELINFO> infos;
      for (DWORD c = 0; c < count; ++c) infos.push_back(channelInfo(input, c));
      for (DWORD c = 0; c < kMaxChannels; ++c) {
        ChannelExpectation &expected = expectations[std::size_t(input)][c];
        expected.input = input;
        expected.channel = c;
        expected.frameBytes = 0;
        expected.frames = frames;
        expected.answer = int(in_.below(5));
        expected.callsIn = in_.below(4) == 0;
        expected.calls = 0;
        if (c >= count || !enabled_[std::size_t(input)][c]) continue;
        FUZZ_EXPECT(infos[c].group == c);
        DWORD width = 0;
        for (const auto &info : infos) width += info.group == c ? 1 : 0;
        const DWORD sampleBytes =
            infos[c].format == BASS_ASIO_FORMAT_16BIT ? 2 : 4;
        expected.frameBytes = width * sampleBytes;
      }
    }
  }

  void start() {
    static const DWORD kLengths[] = {0, 64, 256, 100, 2048, 4096, 65536, 65537};
    const DWORD length = in_.flag() ? in_.pick(kLengths) : in_.u32();
    const DWORD threads = in_.flag() ? 0 : in_.u32();
    if (initialised() && !started_) {
      BASS_ASIO_INFO info;
      FUZZ_EXPECT(BASS_ASIO_GetInfo(&info));
      arm(length == 0 ? info.bufpref : length);
    }
    const BOOL result = BASS_ASIO_Start(length, threads);
    if (!initialised() || started_) {
      expectResult(
          result, false,
          initialised() ? BASS_ASIO_ERROR_START : BASS_ASIO_ERROR_INIT);
      return;
    }
    const DWORD code = BASS_ASIO_ErrorGetCode();
    if (!result) {
      FUZZ_EXPECT(code == BASS_ASIO_ERROR_ILLPARAM ||
                  code == BASS_ASIO_ERROR_NOCHAN ||
                  code == BASS_ASIO_ERROR_DRIVER);
      disarm();
      return;
    }
    FUZZ_EXPECT(code == BASS_ASIO_OK);
    started_ = true;
    startedFrames_ = expectations[0][0].frames;
    if (const auto *s = script()) {
      // The host asks only for sizes the driver offers.
      FUZZ_EXPECT(s->startedFrames == int(startedFrames_));
      FUZZ_EXPECT(withinSizes(s->sizes, s->startedFrames));
    }
  }

  void stop() {
    const BOOL result = BASS_ASIO_Stop();
    expectResult(result, initialised() && started_,
                 initialised() ? BASS_ASIO_ERROR_START : BASS_ASIO_ERROR_INIT);
    if (started_) disarm();
    started_ = false;
  }

  void enable() {
    const bool input = pickInput();
    const DWORD channel = pickChannel(input);
    const bool withProc = in_.below(4) != 0;
    static ChannelExpectation unused;
    void *user = channel < kMaxChannels ? &expectations[input][channel]
                                        : static_cast<void *>(&unused);
    const BOOL result = BASS_ASIO_ChannelEnable(
        input, channel, withProc ? &checkedChannelProc : nullptr, user);
    const DWORD failure = channelFailure(input, channel, true);
    expectResult(result, failure == BASS_ASIO_OK, failure);
    if (failure != BASS_ASIO_OK) return;
    enabled_[input][channel] = withProc;
    if (withProc) FUZZ_EXPECT(channelInfo(input, channel).group == channel);
  }

  void join() {
    const bool input = pickInput();
    const DWORD channel = pickChannel(input);
    int target;
    switch (in_.below(5)) {
      case 0:
        target = -1;
        break;
      case 1:
        target = int(channel);
        break;
      case 2:
        target = int(in_.u32());
        break;
      default:
        target = int(pickChannel(input));
        break;
    }
    DWORD failure = channelFailure(input, channel, true);
    if (failure == BASS_ASIO_OK && target != -1) {
      if (target < 0 || DWORD(target) >= channelCount(input) ||
          DWORD(target) == channel ||
          channelInfo(input, DWORD(target)).group != DWORD(target))
        failure = BASS_ASIO_ERROR_ILLPARAM;
    }
    const BOOL result = BASS_ASIO_ChannelJoin(input, channel, target);
    expectResult(result, failure == BASS_ASIO_OK, failure);
    if (failure != BASS_ASIO_OK) return;
    FUZZ_EXPECT(channelInfo(input, channel).group ==
                (target == -1 ? channel : DWORD(target)));
    // A joined channel gives up its callback.
    if (target != -1) enabled_[input][channel] = false;
  }

  void setFormat() {
    static const DWORD kFormats[] = {BASS_ASIO_FORMAT_16BIT,
                                     BASS_ASIO_FORMAT_32BIT,
                                     BASS_ASIO_FORMAT_FLOAT,
                                     0,
                                     18,
                                     1,
                                     0xFFFFFFFFu};
    const bool input = pickInput();
    const DWORD channel = pickChannel(input);
    const DWORD format = in_.flag() ? in_.pick(kFormats) : in_.u32();
    DWORD failure = channelFailure(input, channel, true);
    if (failure == BASS_ASIO_OK && !validFormat(format))
      failure = BASS_ASIO_ERROR_FORMAT;
    const BOOL result = BASS_ASIO_ChannelSetFormat(input, channel, format);
    expectResult(result, failure == BASS_ASIO_OK, failure);
    if (failure == BASS_ASIO_OK)
      FUZZ_EXPECT(channelInfo(input, channel).format == format);
  }

  void channelGetInfo() {
    const bool input = pickInput();
    const DWORD channel = pickChannel(input);
    const bool null = in_.below(6) == 0;
    BASS_ASIO_CHANNELINFO info;
    const BOOL result =
        BASS_ASIO_ChannelGetInfo(input, channel, null ? nullptr : &info);
    const DWORD failure = null ? DWORD{BASS_ASIO_ERROR_ILLPARAM}
                               : channelFailure(input, channel, false);
    expectResult(result, failure == BASS_ASIO_OK, failure);
    if (failure != BASS_ASIO_OK) return;
    FUZZ_EXPECT(info.group < channelCount(input));
    FUZZ_EXPECT(validFormat(info.format));
  }

  // Rate, latency and the device's figures.
  void figures() {
    const double rate = BASS_ASIO_GetRate();
    expectOutcome(initialised(), BASS_ASIO_ERROR_INIT);
    if (const auto *s = script()) FUZZ_EXPECT(rate == s->rate);
    if (!initialised()) FUZZ_EXPECT(rate == 0.0);

    const bool input = pickInput();
    const DWORD latency = BASS_ASIO_GetLatency(input);
    expectOutcome(initialised(), BASS_ASIO_ERROR_INIT);
    if (const auto *s = script())
      FUZZ_EXPECT(
          latency ==
          DWORD(std::max(input ? s->inputLatency : s->outputLatency, 0)));

    const bool null = in_.below(6) == 0;
    BASS_ASIO_INFO info;
    const BOOL result = BASS_ASIO_GetInfo(null ? nullptr : &info);
    expectResult(result, !null && initialised(),
                 null ? BASS_ASIO_ERROR_ILLPARAM : BASS_ASIO_ERROR_INIT);
    if (!result) return;
    FUZZ_EXPECT(terminated(info.name, sizeof info.name));
    FUZZ_EXPECT(info.inputs == inputs_ && info.outputs == outputs_);
    if (const auto *s = script()) {
      FUZZ_EXPECT(int(info.bufmin) == s->sizes.minimum);
      FUZZ_EXPECT(int(info.bufmax) == s->sizes.maximum);
      FUZZ_EXPECT(int(info.bufpref) == s->sizes.preferred);
      FUZZ_EXPECT(int(info.bufgran) == s->sizes.granularity);
    }
  }

  // The number of settings of the current device, or -1 if not known.
  long settingCount() {
    if (const auto *s = script()) return long(s->settings.size());
    return -1;
  }

  DWORD pickSettingIndex() {
    return in_.below(4) == 0 ? in_.u32() : in_.below(6);
  }

  void settingGetInfo() {
    const DWORD index = pickSettingIndex();
    const bool null = in_.below(6) == 0;
    BASS_ASIO_SETTINGINFO info;
    const BOOL result = BASS_ASIO_SettingGetInfo(index, null ? nullptr : &info);
    if (null || !initialised()) {
      expectResult(result, false,
                   null ? BASS_ASIO_ERROR_ILLPARAM : BASS_ASIO_ERROR_INIT);
      return;
    }
    const long count = settingCount();
    if (count >= 0)
      expectResult(result, index < DWORD(count), BASS_ASIO_ERROR_ILLPARAM);
    if (!result) return;
    FUZZ_EXPECT(terminated(info.id, sizeof info.id));
    FUZZ_EXPECT(terminated(info.label, sizeof info.label));
    FUZZ_EXPECT(terminated(info.value, sizeof info.value));
    FUZZ_EXPECT(info.kind <= BASS_ASIO_SETTING_FIGURE);
    if (const auto *s = script()) {
      const asio::Setting &setting = s->settings[index];
      FUZZ_EXPECT(info.choices == setting.choices.size());
      FUZZ_EXPECT(setting.id.compare(0, std::string::npos, info.id) == 0 ||
                  setting.id.size() >= sizeof info.id);
    }
  }

  void settingGetChoice() {
    const DWORD index = pickSettingIndex();
    const DWORD choice = in_.below(4) == 0 ? in_.u32() : in_.below(5);
    const bool null = in_.below(6) == 0;
    const DWORD size = null ? in_.u32() : in_.below(300);
    std::vector<char> text(null ? 0 : size);
    const BOOL result = BASS_ASIO_SettingGetChoice(
        index, choice, null ? nullptr : text.data(), size);
    if (null || size == 0 || !initialised()) {
      expectResult(
          result, false,
          null || size == 0 ? BASS_ASIO_ERROR_ILLPARAM : BASS_ASIO_ERROR_INIT);
      return;
    }
    if (const auto *s = script()) {
      const bool exists = index < s->settings.size() &&
                          choice < s->settings[index].choices.size();
      expectResult(result, exists, BASS_ASIO_ERROR_ILLPARAM);
      if (exists) {
        const std::string &expected = s->settings[index].choices[choice];
        FUZZ_EXPECT(terminated(text.data(), size));
        FUZZ_EXPECT(expected.compare(0, size - 1, text.data()) == 0);
      }
    } else if (result) {
      FUZZ_EXPECT(terminated(text.data(), size));
    }
  }

  void settingSet() {
    std::string idText, valueText;
    const char *id = pickNullableText(idText, 40);
    const char *value = pickNullableText(valueText, 300);
    const DWORD result = BASS_ASIO_SettingSet(id, value);
    if (!id || !value || !initialised()) {
      FUZZ_EXPECT(result == 0);
      expectOutcome(false, initialised() || !id || !value
                               ? BASS_ASIO_ERROR_ILLPARAM
                               : BASS_ASIO_ERROR_INIT);
      return;
    }
    FUZZ_EXPECT(result <= BASS_ASIO_APPLIED_NEXTSTART);
    expectOutcome(result != 0, BASS_ASIO_ERROR_ILLPARAM);
    if (const auto *s = script()) FUZZ_EXPECT(result == DWORD(s->applies));
  }

  void setDriverDefault() {
    std::string driverText, idText, valueText;
    const char *driver = pickNullableText(driverText, 12);
    const char *id = pickNullableText(idText, 40);
    const char *value = pickNullableText(valueText, 300);
    const BOOL result = BASS_ASIO_SetDriverDefault(driver, id, value);
    expectResult(result, driver && id && value, BASS_ASIO_ERROR_ILLPARAM);
  }

  void getStatus() {
    const bool null = in_.below(6) == 0;
    BASS_ASIO_STATUS status;
    const BOOL result = BASS_ASIO_GetStatus(null ? nullptr : &status);
    expectResult(result, !null && initialised(),
                 null ? BASS_ASIO_ERROR_ILLPARAM : BASS_ASIO_ERROR_INIT);
    if (!result) return;
    FUZZ_EXPECT(status.started == (started_ ? DWORD(BASS_ASIO_TRUE) : 0));
    FUZZ_EXPECT(status.frames == (started_ ? startedFrames_ : 0));
    FUZZ_EXPECT(terminated(status.reason, sizeof status.reason));
    if (script()) {
      FUZZ_EXPECT(status.lost == (lostPosted_ ? DWORD(BASS_ASIO_TRUE) : 0));
      FUZZ_EXPECT(status.xruns == xrunsPosted_);
    }
  }

  void setNotify() {
    const BOOL result =
        BASS_ASIO_SetNotify(in_.flag() ? &checkedNotifyProc : nullptr, this);
    expectResult(result, true, 0);
  }

  void setPanelPresenter() {
    panelAnswer = in_.flag() ? BASS_ASIO_TRUE : BASS_ASIO_FALSE;
    havePresenter_ = in_.flag();
    const BOOL result = BASS_ASIO_SetPanelPresenter(
        havePresenter_ ? &checkedPanelPresenter : nullptr, &panelAnswer);
    expectResult(result, true, 0);
  }

  void controlPanel() {
    const BOOL result = BASS_ASIO_ControlPanel();
    if (!initialised())
      return expectResult(result, false, BASS_ASIO_ERROR_INIT);
    const long count = settingCount();
    if (count >= 0)
      expectResult(result, havePresenter_ && count > 0,
                   BASS_ASIO_ERROR_NOTAVAIL);
    else if (!havePresenter_)
      expectResult(result, false, BASS_ASIO_ERROR_NOTAVAIL);
  }

  // Cycles of a started device whose cycles the fuzzer runs: each group's
  // callback runs once per cycle.
  void runCycles() {
    if (!started_ || !device().manual()) return;
    const int count = 1 + int(in_.below(8));
    std::array<std::array<long, kMaxChannels>, 2> before;
    for (std::size_t d = 0; d < 2; ++d)
      for (std::size_t c = 0; c < kMaxChannels; ++c)
        before[d][c] = expectations[d][c].calls;
    device().runCycles(count);
    for (std::size_t d = 0; d < 2; ++d)
      for (std::size_t c = 0; c < kMaxChannels; ++c)
        FUZZ_EXPECT(expectations[d][c].calls - before[d][c] ==
                    (expectations[d][c].frameBytes ? count : 0));
  }

  // What a driver reports, posted as a scripted driver would.
  void postEvents() {
    std::vector<FuzzedDevice *> opened;
    for (std::size_t i = 0; i < devices_.size(); ++i)
      if (devices_[i].scripted() && devices_[i].script->events)
        opened.push_back(&devices_[i]);
    if (opened.empty()) return;
    asio::DriverEvents &events =
        *opened[in_.below(DWORD(opened.size()))]->script->events;
    switch (in_.below(3)) {
      case 0:
        events.deviceLost("fuzzed loss");
        lostPosted_ = true;
        break;
      case 1:
        events.resetNeeded("fuzzed reset");
        break;
      default: {
        const unsigned count = in_.u16();
        events.xruns(count);
        xrunsPosted_ += count;
      }
    }
  }

  // The host lists other devices; the current one goes.
  void relist() {
    devices_.install(in_);
    forgetDevice();
    disarm();
  }

  void finish() {
    BASS_ASIO_Stop();
    BASS_ASIO_Free();
    disarm();
    BASS_ASIO_SetNotify(nullptr, nullptr);
    BASS_ASIO_SetPanelPresenter(nullptr, nullptr);
    devices_.uninstall();
    asio::driverDefaults().clear();
  }

  FuzzInput &in_;
  FuzzedDevices devices_;
  int current_ = -1;
  std::size_t inputs_ = 0, outputs_ = 0;
  bool started_ = false;
  DWORD startedFrames_ = 0;
  std::array<std::array<bool, kMaxChannels>, 2> enabled_{};
  bool havePresenter_ = false;
  bool lostPosted_ = false;
  DWORD xrunsPosted_ = 0;
};

}  // namespace
}  // namespace quorvel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  quorvel::fuzz::FuzzInput input(data, size);
  quorvel::fuzz::AsioSession(input).run();
  return 0;
}
