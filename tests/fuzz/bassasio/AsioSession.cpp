// Devices and state: listing, Init, Free, Start, Stop, cycles run by hand,
// driver events, and what each channel callback is armed to expect.
#include "AsioSession.h"

#include <algorithm>
#include <limits>

#include "AsioExpectations.h"
#include "DriverRegistry.h"

namespace quorvel::fuzz {
namespace {

// Plays an input as a bounded series of host calls and keeps a model of the host beside it. run()
// installs the devices, step() makes one call at a time, and finish() undoes what would outlast
// the session. init(), start(), stop() and free() move current_, started_ and the channel counts
// along with the host, and the other calls predict their answers from these. channelExpectations
// is shared with the callbacks: arm() fills it before a start, disarm() zeroes it when callbacks
// must have ceased, and runCycles() compares its call counts.
constexpr int kMaxSteps = 384;

}  // namespace

// The first index is the direction, with outputs at 0 and inputs at 1, because the bool `input`
// serves as the index.
std::array<std::array<ChannelExpectation, kMaxChannels>, 2> channelExpectations;

void AsioSession::run() {
  devices_.install(in_);
  for (int done = 0; done < kMaxSteps && !in_.exhausted(); ++done) step();
  finish();
}

void AsioSession::step() {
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
      in_.flag() ? settingSet() : settingSetDescribed();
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

// Null unless the open device is scripted; callers then skip the checks that need exact figures.
// initialised() has to be tested first, since device() would otherwise index with -1.
const quorvel::bassasio::testing::DriverScript *AsioSession::script() {
  return initialised() ? device().script.get() : nullptr;
}

const quorvel::bassasio::testing::DriverScript *AsioSession::settingsScript() {
  return reachesSettings()
             ? devices_[std::size_t(settingsDevice())].script.get()
             : nullptr;
}

std::size_t AsioSession::channelCount(bool input) const {
  return input ? inputs_ : outputs_;
}

DWORD AsioSession::pickChannel(bool input) {
  const auto count = DWORD(channelCount(input));
  switch (in_.below(6)) {
    case 0:
      return count;  // one past the last
    case 1:
      return in_.u32();
    case 2:
      return DWORD(-1);
    default:
      // With no channels the bound is raised to 1 and the pick is 0, which is itself out of range,
      // so channelFailure() still predicts the refusal.
      return in_.below(std::max<DWORD>(count, 1));
  }
}

// What the host answers for the channel arguments of a change; OK if the
// change may go ahead.
DWORD AsioSession::channelFailure(bool input, DWORD channel,
                                  bool change) const {
  // The order is the precedence expected of the host: a bad channel on a started device gives
  // ILLPARAM, not START.
  if (!initialised()) return BASS_ASIO_ERROR_INIT;
  if (channel >= channelCount(input)) return BASS_ASIO_ERROR_ILLPARAM;
  if (change && started_) return BASS_ASIO_ERROR_START;
  return BASS_ASIO_OK;
}

// Call this only for a channel known to exist, since a refusal fails the check. It also replaces
// the host's last error code, so check an earlier call's outcome first.
BASS_ASIO_CHANNELINFO AsioSession::channelInfo(bool input, DWORD channel) {
  BASS_ASIO_CHANNELINFO info;
  FUZZ_EXPECT(BASS_ASIO_ChannelGetInfo(input, channel, &info));
  return info;
}

std::string AsioSession::pickText(std::size_t maxLength) {
  static const char *const kWords[] = {"buffer",  "period",   "device", "",
                                       "virtual", "scripted", "jack"};
  return in_.flag() ? in_.pick(kWords) : in_.text(maxLength);
}

// Either null or the text, kept alive in `store`.
const char *AsioSession::pickNullableText(std::string &store,
                                          std::size_t maxLength) {
  if (in_.below(6) == 0) return nullptr;
  store = pickText(maxLength);
  return store.c_str();
}

void AsioSession::getDeviceInfo() {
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

void AsioSession::init() {
  static const int kDevices[] = {-1, 0, 1,  2,
                                 3,  4, -2, std::numeric_limits<int>::min()};
  static const DWORD kFlags[] = {0, BASS_ASIO_THREAD, 2, 0x80000000u};
  const int index = in_.flag() ? int(in_.u32()) : in_.pick(kDevices);
  const DWORD flags = in_.pick(kFlags);
  // Only -1 stands for the first device. Other negative numbers stay negative and are caught
  // before the cast to size_t could wrap them.
  const int resolved = index == -1 ? 0 : index;
  const bool exists = resolved >= 0 && std::size_t(resolved) < devices_.size();
  DWORD failure = BASS_ASIO_OK;
  // The first failure that applies wins, so unknown flags with an unknown device expect ILLPARAM,
  // and a device that is already open hides both.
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
  // Other failures leave failedInit_ alone, so a later Init with bad flags does not change which
  // device the setting calls reach.
  if (failure == BASS_ASIO_ERROR_DRIVER) failedInit_ = resolved;
  if (failure != BASS_ASIO_OK) return;
  failedInit_ = -1;
  // This comes before the checks below because script() returns null until current_ names a
  // device.
  current_ = resolved;
  BASS_ASIO_INFO info;
  FUZZ_EXPECT(BASS_ASIO_GetInfo(&info));
  FUZZ_EXPECT(info.initflags == flags);
  inputs_ = info.inputs;
  outputs_ = info.outputs;
  // enabled_ and channelExpectations have kMaxChannels slots per direction and are indexed by
  // channel, so a larger count would run past them.
  FUZZ_EXPECT(inputs_ <= kMaxChannels && outputs_ <= kMaxChannels);
  if (const auto *s = script()) {
    FUZZ_EXPECT(inputs_ == s->inputs.size() && outputs_ == s->outputs.size());
  }
  // forgetDevice() leaves these flags as they were. Flags kept from an earlier device would make
  // arm() expect callbacks that nobody enabled on this one.
  for (auto &direction : enabled_) direction.fill(false);
}

void AsioSession::forgetDevice() {
  current_ = -1;
  started_ = false;
  inputs_ = outputs_ = 0;
}

void AsioSession::free() {
  // Free also ends access to a device whose Init failed, so setting calls expect ERROR_INIT
  // afterwards even when Free itself reports failure.
  failedInit_ = -1;
  const BOOL result = BASS_ASIO_Free();
  expectResult(result, initialised(), BASS_ASIO_ERROR_INIT);
  // Both tests need the state from before the call, so forgetDevice() comes last.
  if (initialised()) disarm();
  forgetDevice();
}

// No callback may run once the device stopped.
void AsioSession::disarm() {
  // Zero marks a channel whose callback must not run, and runCycles() reads it the same way. The
  // call counts stay until the next arm().
  for (auto &direction : channelExpectations)
    for (auto &expected : direction) expected.frameBytes = 0;
}

// Sets what each channel's callback will be given: a group of the
// channels joined to it, in its format, one cycle of `frames` frames.
void AsioSession::arm(DWORD frames) {
  for (int input = 0; input < 2; ++input) {
    const std::size_t count = channelCount(input);
    std::vector<BASS_ASIO_CHANNELINFO> infos;
    // All channels are read before any slot is filled, because a group's width depends on the
    // group of every channel in that direction.
    for (DWORD c = 0; c < count; ++c) infos.push_back(channelInfo(input, c));
    for (DWORD c = 0; c < kMaxChannels; ++c) {
      ChannelExpectation &expected = channelExpectations[std::size_t(input)][c];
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
      // The width counts the leader and the channels joined to it. With 1 and 2 joined to 0 in 16
      // bit, channel 0 expects 3 * 2 = 6 bytes a frame, or 12 in a four-byte format.
      for (const auto &info : infos) width += info.group == c ? 1 : 0;
      const DWORD sampleBytes =
          infos[c].format == BASS_ASIO_FORMAT_16BIT ? 2 : 4;
      expected.frameBytes = width * sampleBytes;
    }
  }
}

void AsioSession::start() {
  static const DWORD kLengths[] = {0, 64, 256, 100, 2048, 4096, 65536, 65537};
  const DWORD length = in_.flag() ? in_.pick(kLengths) : in_.u32();
  const DWORD threads = in_.flag() ? 0 : in_.u32();
  // Arming comes before Start because the cycle thread may call back before Start returns. A
  // device already running is left alone, since its callbacks are using these slots.
  if (initialised() && !started_) {
    BASS_ASIO_INFO info;
    FUZZ_EXPECT(BASS_ASIO_GetInfo(&info));
    arm(length == 0 ? info.bufpref : length);
  }
  const BOOL result = BASS_ASIO_Start(length, threads);
  if (!initialised() || started_) {
    expectResult(result, false,
                 initialised() ? BASS_ASIO_ERROR_START : BASS_ASIO_ERROR_INIT);
    return;
  }
  const DWORD code = BASS_ASIO_ErrorGetCode();
  if (!result) {
    // The model does not predict which lengths or channel setups Start takes, so a refusal may
    // carry any of these three codes.
    FUZZ_EXPECT(code == BASS_ASIO_ERROR_ILLPARAM ||
                code == BASS_ASIO_ERROR_NOCHAN ||
                code == BASS_ASIO_ERROR_DRIVER);
    disarm();
    return;
  }
  FUZZ_EXPECT(code == BASS_ASIO_OK);
  started_ = true;
  // arm() writes the cycle length into every slot, enabled or not, so the first slot holds it even
  // if output 0 has no callback.
  startedFrames_ = channelExpectations[0][0].frames;
  if (const auto *s = script()) {
    // The host asks only for sizes the driver offers.
    FUZZ_EXPECT(s->startedFrames == int(startedFrames_));
    FUZZ_EXPECT(withinSizes(s->sizes, s->startedFrames));
  }
}

void AsioSession::stop() {
  const BOOL result = BASS_ASIO_Stop();
  expectResult(result, initialised() && started_,
               initialised() ? BASS_ASIO_ERROR_START : BASS_ASIO_ERROR_INIT);
  // Disarming waits until Stop has returned, because a callback still running before that would
  // find its slot zeroed.
  if (started_) disarm();
  started_ = false;
}

// Cycles of a started device whose cycles the fuzzer runs: each group's
// callback runs once per cycle, all of them in the same cycles. The virtual
// device may drop a cycle (its dropout setting) and counts it as an xrun.
void AsioSession::runCycles() {
  if (!started_ || !device().manual()) return;
  const int count = 1 + int(in_.below(8));
  // The counts run on from one call to the next, so only their growth during these cycles is
  // compared.
  std::array<std::array<long, kMaxChannels>, 2> before;
  for (std::size_t d = 0; d < 2; ++d)
    for (std::size_t c = 0; c < kMaxChannels; ++c)
      before[d][c] = channelExpectations[d][c].calls;
  BASS_ASIO_STATUS status;
  FUZZ_EXPECT(BASS_ASIO_GetStatus(&status));
  const DWORD xrunsBefore = status.xruns;

  device().runCycles(count);

  // A scripted device must serve every cycle. For the virtual one, -1 means not yet known and the
  // first armed channel sets the number: if 8 cycles were asked for and it saw 6, the others must
  // also see 6 and xruns must grow by 2.
  long served = device().scripted() ? count : -1;
  for (std::size_t d = 0; d < 2; ++d)
    for (std::size_t c = 0; c < kMaxChannels; ++c) {
      const long calls = channelExpectations[d][c].calls - before[d][c];
      if (channelExpectations[d][c].frameBytes == 0) {
        FUZZ_EXPECT(calls == 0);
        continue;
      }
      if (served < 0) served = calls;
      FUZZ_EXPECT(calls == served);
    }
  FUZZ_EXPECT(served <= count);
  FUZZ_EXPECT(BASS_ASIO_GetStatus(&status));
  if (!device().scripted() && served >= 0)
    FUZZ_EXPECT(status.xruns - xrunsBefore == DWORD(count - served));
}

// What a driver reports, posted as a scripted driver would.
void AsioSession::postEvents() {
  std::vector<FuzzedDevice *> opened;
  for (std::size_t i = 0; i < devices_.size(); ++i)
    if (devices_[i].scripted() && devices_[i].script->events)
      opened.push_back(&devices_[i]);
  if (opened.empty()) return;
  quorvel::bassasio::DriverEvents &events =
      *opened[in_.below(DWORD(opened.size()))]->script->events;
  // Losses and xruns are remembered for getStatus() to compare, while a reset leaves no mark in
  // the model. Xruns add up until the next Init opens a driver: 3 and then 5 expect 8.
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
void AsioSession::relist() {
  // No Free is called here: the model takes the old device as gone once the new list is installed,
  // and forgets its state to match.
  devices_.install(in_);
  failedInit_ = -1;
  forgetDevice();
  disarm();
}

void AsioSession::finish() {
  // The results are ignored, since either call may rightly fail in the state the last step left.
  BASS_ASIO_Stop();
  BASS_ASIO_Free();
  disarm();
  // setNotify() gave the host this session's address, so it must be withdrawn before the session
  // is destroyed.
  BASS_ASIO_SetNotify(nullptr, nullptr);
  BASS_ASIO_SetPanelPresenter(nullptr, nullptr);
  devices_.uninstall();
  // Driver defaults are not part of the session, so those left behind could change how the next
  // input behaves.
  quorvel::bassasio::forgetDriverDefaults();
}

}  // namespace quorvel::fuzz
