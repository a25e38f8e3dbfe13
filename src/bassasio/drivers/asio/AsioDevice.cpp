/*
 * Drives one ASIO driver from two sides. Control calls hand closures to the apartment's thread,
 * which loads the driver, reads its channels, sizes, rate and latencies into a cache, and sets up
 * or tears down buffers. Audio arrives the other way: the driver's callbacks find the device
 * through one global pointer, and each cycle converts between the driver's buffers and float
 * scratch buffers around the host's handler. Resets and latency changes reported by the driver
 * only set atomic flags, which later control calls act on.
 */
#include "AsioDevice.h"

#include <objbase.h>

#include <algorithm>
#include <cstring>

#include "AsioSampleTypes.h"
#include "BufferGrid.h"
#include "SettingText.h"

namespace quorvel::bassasio::asio {

namespace {

// ASIO's callbacks carry no context pointer, so they reach the device
// through this one pointer. That is safe because the host has one device
// open at a time (BASS_ASIO_Init frees the current one first) and a device
// sets the pointer only while its buffers exist: from createBuffers until
// disposeBuffers has returned, when the driver calls back no more.
std::atomic<AsioDevice *> streaming{nullptr};

// The acquire load pairs with the release store in start(), so a callback that sees the pointer
// also sees the channel lists built before it.
void onBufferSwitch(long index, AsioBool) {
  if (AsioDevice *device = streaming.load(std::memory_order_acquire))
    device->cycle(index);
}

// The time information is not used; the null result hands none back to the driver.
AsioTime *onBufferSwitchTimeInfo(AsioTime *, long index, AsioBool) {
  onBufferSwitch(index, kAsioTrue);
  return nullptr;
}

// A rate changed from outside is handled like a reset request: the figures are read afresh when
// the driver is next remade, not in this callback.
void onSampleRateDidChange(AsioSampleRate) {
  if (AsioDevice *device = streaming.load(std::memory_order_acquire))
    device->message(kAsioResetRequest, 0);
}

// Capability questions are answered without a device, so they get the same reply whether or not a
// stream is set up. Only real notifications go on to message(), and they get 0 when no device is
// set.
long onAsioMessage(long selector, long value, void *, double *) {
  AsioDevice *device = streaming.load(std::memory_order_acquire);
  if (selector == kAsioSelectorSupported) {
    switch (value) {
      case kAsioEngineVersion:
      case kAsioResetRequest:
      case kAsioBufferSizeChange:
      case kAsioResyncRequest:
      case kAsioLatenciesChanged:
      case kAsioSupportsTimeInfo:
      case kAsioOverload:
        return 1;
      default:
        return 0;  // kAsioSupportsTimeCode and the rest
    }
  }
  if (selector == kAsioEngineVersion) return 2;
  if (selector == kAsioSupportsTimeInfo) return 1;
  if (selector == kAsioSupportsTimeCode) return 0;
  return device ? device->message(selector, value) : 0;
}

AsioCallbacks kCallbacks = {&onBufferSwitch, &onSampleRateDidChange,
                            &onAsioMessage, &onBufferSwitchTimeInfo};

// Bounded by the field's size, since a name that fills its whole array may have no terminator.
std::string fixedText(const char *text, std::size_t size) {
  return std::string(text, strnlen(text, size));
}

// Turns the driver's four numbers into the host's form. For example, 64..1024 with 256 preferred
// and granularity 0 becomes 256 as the single size, while granularity -1 keeps the range and marks
// it as powers of two.
BufferSizes contractSizes(long minimum, long maximum, long preferred,
                          long granularity) {
  // ASIO's 0 means the one size the driver runs (minimum = maximum); a
  // driver that answers 0 with a range gets its preferred size only.
  if (granularity == 0 && minimum != maximum) minimum = maximum = preferred;
  return {int(minimum), int(maximum), int(preferred),
          granularity < 0 ? kPowersOfTwo : int(granularity)};
}

const char *const kRates[] = {"44100", "48000",  "88200",
                              "96000", "176400", "192000"};

}  // namespace

AsioDevice::AsioDevice(InstalledDriver installed)
    : installed_(std::move(installed)) {}

AsioDevice::~AsioDevice() { close(); }

// Tells only whether the task ran in time, not whether the driver agreed; tasks pass ASIO results
// out through captured variables. False at once when the device is closed or its apartment stuck.
bool AsioDevice::call(const std::function<void()> &task) const {
  return apartment_ && apartment_->run(task, kDriverDeadline);
}

// Must run on the apartment's thread, so that the object is created in the apartment from which it
// is later called. driver_ is set only after init succeeds; a driver that fails init is released
// here, and release() then has nothing to do.
bool AsioDevice::createAndInit() {
  IAsio *driver = nullptr;
  // By ASIO convention the interface id is the driver's own class id.
  const HRESULT created =
      CoCreateInstance(installed_.classId, nullptr, CLSCTX_INPROC_SERVER,
                       installed_.classId, reinterpret_cast<void **>(&driver));
  if (FAILED(created) || !driver) {
    openFailure_ = "the driver could not be loaded";
    return false;
  }
  if (driver->init(apartment_->window()) != kAsioTrue) {
    // Zeroed first, so a driver that writes no message leaves an empty text and the general reason
    // below is used.
    char text[128] = {};
    driver->getErrorMessage(text);
    openFailure_ = fixedText(text, 124);
    if (openFailure_.empty()) openFailure_ = "the driver did not initialise";
    driver->Release();
    return false;
  }
  driver_ = driver;
  return true;
}

void AsioDevice::release() {
  if (!driver_) return;
  driver_->Release();
  driver_ = nullptr;
}

// Stops at the first call the driver refuses, so after false `f` may be partly replaced. The
// channel lists are cleared before filling, which lets reopen() read into the same figures.
bool AsioDevice::readFigures(Figures &f) {
  long inputs = 0, outputs = 0;
  if (driver_->getChannels(&inputs, &outputs) != kAseOk) return false;
  const auto readChannels = [&](bool input, long count,
                                std::vector<Channel> &into) {
    into.clear();
    for (long c = 0; c < count; ++c) {
      AsioChannelInfo info{};
      info.channel = c;
      info.isInput = input ? kAsioTrue : kAsioFalse;
      if (driver_->getChannelInfo(&info) != kAseOk) return false;
      into.push_back({fixedText(info.name, sizeof info.name), info.type,
                      info.channelGroup});
    }
    return true;
  };
  long minimum = 0, maximum = 0, preferred = 0, granularity = 0;
  if (!readChannels(true, inputs, f.inputs) ||
      !readChannels(false, outputs, f.outputs) ||
      driver_->getBufferSize(&minimum, &maximum, &preferred, &granularity) !=
          kAseOk ||
      driver_->getSampleRate(&f.rate) != kAseOk)
    return false;
  f.sizes = contractSizes(minimum, maximum, preferred, granularity);
  readLatencies();
  return true;
}

// If the driver refuses, the previous latencies stay. The flag is cleared either way, so the
// question is not repeated until the driver reports another change.
void AsioDevice::readLatencies() {
  long input = 0, output = 0;
  if (driver_->getLatencies(&input, &output) == kAseOk) {
    inputLatency_ = input;
    outputLatency_ = output;
  }
  latenciesChanged_.store(false, std::memory_order_relaxed);
}

bool AsioDevice::open() {
  openFailure_.clear();
  apartment_ = std::make_unique<AsioApartment>();
  bool ok = false;
  if (!call([&] { ok = createAndInit() && readFigures(figures_); })) {
    openFailure_ = "the driver did not answer within " +
                   std::to_string(kDriverDeadline.count() / 1000) + " s";
    apartment_.reset();  // let go of the stuck thread
    return false;
  }
  if (!ok) {
    // Needed when init succeeded but the figures could not be read: driver_ is then set and must
    // be released on its own thread before the apartment goes. openFailure_ is still empty in that
    // case and gets its text below.
    call([&] { release(); });
    if (openFailure_.empty()) openFailure_ = "the driver gave no figures";
    apartment_.reset();
    return false;
  }
  resetPending_.store(false, std::memory_order_relaxed);
  return true;
}

// The order matters: the stream ends while the driver still exists, the driver is released on its
// own thread, and only then does that thread end. Does nothing if already closed.
void AsioDevice::close() {
  if (!apartment_) return;
  if (started_) stop();
  call([&] { release(); });
  apartment_.reset();
}

// Releasing and creating form one task, so no other task sees the gap between them and both share
// one deadline. Channels, sizes and rate are all read again, as any of them may differ afterwards.
bool AsioDevice::reopen() {
  bool ok = false;
  call([&] {
    release();
    ok = createAndInit() && readFigures(figures_);
  });
  resetPending_.store(false, std::memory_order_relaxed);
  return ok;
}

int AsioDevice::channelCount(Direction direction) const {
  return int(direction == Direction::input ? figures_.inputs.size()
                                           : figures_.outputs.size());
}

// `channel` must lie in 0..channelCount(direction) - 1; it is not checked here.
std::string AsioDevice::channelName(Direction direction, int channel) const {
  const auto &channels =
      direction == Direction::input ? figures_.inputs : figures_.outputs;
  return channels[std::size_t(channel)].name;
}

double AsioDevice::sampleRate() const { return figures_.rate; }

BufferSizes AsioDevice::bufferSizes() const { return figures_.sizes; }

// The change message only sets a flag; the driver is asked here, on its own thread, when the host
// next wants the value. If the call fails, the cached latency is returned. The frame count plays
// no part, as the driver reports latencies for its current buffers.
int AsioDevice::latency(Direction direction, int) const {
  if (latenciesChanged_.load(std::memory_order_relaxed))
    call([&] {
      long input = 0, output = 0;
      if (driver_ && driver_->getLatencies(&input, &output) == kAseOk) {
        inputLatency_ = input;
        outputLatency_ = output;
      }
      latenciesChanged_.store(false, std::memory_order_relaxed);
    });
  return int(direction == Direction::input ? inputLatency_ : outputLatency_);
}

// Works in two stages: first everything the cycles read is built on the calling thread, then one
// task sets the rate, creates the buffers and starts the driver. That whole task shares a single
// deadline.
bool AsioDevice::start(const StreamRequest &request, CycleHandler &handler) {
  startFailure_ = nullptr;
  if (resetPending_.load(std::memory_order_relaxed) && !reopen()) {
    startFailure_ = "the driver could not be made again after a reset";
    return false;
  }
  // Checked after a possible reopen(), which may have brought new sizes.
  if (!offersBufferSize(figures_.sizes, request.frames)) {
    startFailure_ = "the driver no longer offers that buffer size";
    return false;
  }
  // Everything cycle() reads is made here, before the driver can call.
  active_.clear();
  std::vector<AsioBufferInfo> infos;
  // Appends to active_ and infos in step, so equal indexes mean the same channel. With input flags
  // {1, 0} and output flags {1, 1}, both lists hold input 0, output 0, output 1.
  const auto addChannels = [&](Direction direction, std::span<const bool> flags,
                               const std::vector<Channel> &channels) {
    for (std::size_t c = 0; c < flags.size(); ++c) {
      if (!flags[c]) continue;
      const auto layout = layoutOf(channels[c].type);
      if (!layout) return false;
      active_.push_back({direction,
                         int(c),
                         {nullptr, nullptr},
                         converterFor(*layout),
                         std::vector<float>(std::size_t(request.frames))});
      infos.push_back({direction == Direction::input ? kAsioTrue : kAsioFalse,
                       long(c),
                       {nullptr, nullptr}});
    }
    return true;
  };
  if (!addChannels(Direction::input, request.activeInputs, figures_.inputs) ||
      !addChannels(Direction::output, request.activeOutputs,
                   figures_.outputs)) {
    startFailure_ = "a channel's sample type is not supported";
    return false;
  }
  // Indexed by device channel, not by position in active_; the entries of inactive channels stay
  // null.
  inputPointers_.assign(figures_.inputs.size(), nullptr);
  outputPointers_.assign(figures_.outputs.size(), nullptr);
  for (ActiveChannel &a : active_) {
    if (a.direction == Direction::input)
      inputPointers_[std::size_t(a.channel)] = a.scratch.data();
    else
      outputPointers_[std::size_t(a.channel)] = a.scratch.data();
  }
  frames_ = request.frames;
  handler_ = &handler;
  running_.store(false, std::memory_order_relaxed);

  bool ok = false;
  const bool answered = call([&] {
    // The rate is set before the buffers are made. If the driver refuses it, the stream starts at
    // the present rate and the wish is kept for the next start.
    if (wantedRate_ && driver_->canSampleRate(*wantedRate_) == kAseOk &&
        driver_->setSampleRate(*wantedRate_) == kAseOk)
      figures_.rate = *wantedRate_;
    // The pointer is set before createBuffers: drivers ask asioMessage
    // questions from within it.
    streaming.store(this, std::memory_order_release);
    if (driver_->createBuffers(infos.data(), long(infos.size()),
                               long(request.frames), &kCallbacks) != kAseOk) {
      streaming.store(nullptr, std::memory_order_release);
      startFailure_ = "the driver refused the buffers";
      return;
    }
    // The driver has filled in two buffer addresses per channel; they are copied by index, before
    // driver_->start() can bring the first cycle.
    for (std::size_t i = 0; i < infos.size(); ++i) {
      active_[i].buffers[0] = infos[i].buffers[0];
      active_[i].buffers[1] = infos[i].buffers[1];
    }
    // Latencies change with the buffers; outputReady only where the driver
    // says it has it.
    readLatencies();
    outputReady_ = driver_->outputReady() == kAseOk;
    if (driver_->start() != kAseOk) {
      startFailure_ = "the driver refused to start";
      driver_->disposeBuffers();
      streaming.store(nullptr, std::memory_order_release);
      return;
    }
    ok = true;
    // From here cycles reach the handler; one the driver ran inside its
    // start(), on this thread, played silence.
    running_.store(true, std::memory_order_release);
  });
  if (!answered) {
    startFailure_ = "the driver did not answer";
    events().deviceLost("the driver did not answer");
    return false;
  }
  started_ = ok;
  return ok;
}

// Undoes start() in reverse. running_ goes first, so cycles that still arrive play silence, and
// handler_ is cleared only after the driver call, because a cycle that had already seen running_
// as true may still be using it.
void AsioDevice::stop() {
  if (!started_) return;
  running_.store(false, std::memory_order_release);
  const bool answered = call([&] {
    driver_->stop();
    driver_->disposeBuffers();
  });
  streaming.store(nullptr, std::memory_order_release);
  started_ = false;
  handler_ = nullptr;
  // No reopen() is tried here: the apartment is stuck by now and would refuse it.
  if (!answered) {
    events().deviceLost("the driver did not answer");
    return;
  }
  // A reset asked for while running: the driver is made afresh now, off
  // the audio thread, so the next start finds its new sizes.
  if (resetPending_.load(std::memory_order_relaxed) && !reopen())
    events().deviceLost("the driver could not be made again after a reset");
}

// `index` names the half of the double buffer to use: 0 the first, anything else the second.
// Inputs are converted to scratch, the handler works on scratch alone, and outputs are converted
// back. The stride is 1 because each ASIO channel has a buffer of its own.
void AsioDevice::cycle(long index) noexcept {
  const DriverEvents::CycleScope inCycle(events());
  // A driver may call before start() has returned (the first cycle on the
  // calling thread): outputs are still written, as silence.
  const bool running = running_.load(std::memory_order_acquire);
  const std::size_t half = index ? 1 : 0;
  const auto frames = std::size_t(frames_);
  for (ActiveChannel &a : active_)
    if (a.direction == Direction::input)
      a.converter.toFloat(a.buffers[half], 1, a.scratch.data(), frames);
  if (running) {
    handler_->processCycle(frames_, inputPointers_.data(),
                           outputPointers_.data());
  } else {
    for (ActiveChannel &a : active_)
      if (a.direction == Direction::output)
        std::fill(a.scratch.begin(), a.scratch.end(), 0.0f);
  }
  for (ActiveChannel &a : active_)
    if (a.direction == Direction::output)
      a.converter.fromFloat(a.scratch.data(), a.buffers[half], 1, frames);
  // Comes last, since it tells the driver that the output data is in place.
  if (outputReady_ && driver_) driver_->outputReady();
}

// Makes no call to the driver, as it may itself be running inside one. 1 means the message was
// taken, 0 that it is not known; a resync request and an overload each count as one xrun.
long AsioDevice::message(long selector, long) noexcept {
  // A driver may send its messages from its audio thread while it runs.
  std::optional<DriverEvents::CycleScope> inCycle;
  if (running_.load(std::memory_order_acquire)) inCycle.emplace(events());
  switch (selector) {
    case kAsioResetRequest:
      resetPending_.store(true, std::memory_order_relaxed);
      events().resetNeeded("the driver asked for a reset");
      return 1;
    case kAsioBufferSizeChange:
      resetPending_.store(true, std::memory_order_relaxed);
      events().resetNeeded("the driver changed its buffer size");
      return 1;
    case kAsioLatenciesChanged:
      latenciesChanged_.store(true, std::memory_order_relaxed);
      events().latenciesChanged();
      return 1;
    case kAsioResyncRequest:
    case kAsioOverload:
      events().xruns(1);
      return 1;
    default:
      return 0;
  }
}

// `answer` starts as not present, so the result is true only if a driver exists and reports that
// its panel worked.
bool AsioDevice::showOwnPanel() {
  AsioError answer = kAseNotPresent;
  // The panel stays as long as the user keeps it open: no deadline marks
  // the driver stuck meanwhile.
  if (!apartment_ || !apartment_->runUntilDone([&] {
        answer = driver_ ? driver_->controlPanel() : kAseNotPresent;
      }))
    return false;
  return answer == kAseOk;
}

std::vector<Setting> AsioDevice::settings() const {
  // A chosen rate is shown before it takes effect: with the driver at 44100 and 48000 chosen,
  // "48000" appears at once.
  const double shown = wantedRate_ ? *wantedRate_ : figures_.rate;
  // Before the driver has told a rate (closed), none is shown.
  return {drivers::choice(
      "sample-rate", "Sample rate (Hz)",
      shown > 0 ? std::to_string(static_cast<long long>(shown)) : "",
      {std::begin(kRates), std::end(kRates)})};
}

// Compares text, not numbers: "48000" is accepted, "48000.0" refused. An accepted value is only
// remembered; start() passes it to the driver, so a running stream keeps its rate.
SettingApplied AsioDevice::applySetting(const std::string &id,
                                        const std::string &value) {
  if (id != "sample-rate") return SettingApplied::refused;
  if (std::find(std::begin(kRates), std::end(kRates), value) ==
      std::end(kRates))
    return SettingApplied::refused;
  wantedRate_ = drivers::parseDecimal(value);
  return SettingApplied::nextStart;
}

}  // namespace quorvel::bassasio::asio
