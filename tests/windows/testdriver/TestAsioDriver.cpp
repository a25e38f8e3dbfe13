/*
 * Plays an ASIO device in software: it loops each output channel back to the input of the same
 * number after the latency it reports, or feeds the inputs a known pattern. `init` takes a copy of
 * the shared configuration, `createBuffers` lays out the buffers and loops, and `start` runs the
 * first cycle before handing the rest to a clock thread. Timer threads send the host late notices
 * of settled latencies or a wanted reset. Stopping joins the clock, and disposing of the buffers
 * also joins the timers, before the memory and callbacks they use go away.
 */
#include "TestAsioDriver.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quorvel::testasio {

std::atomic<int> initCount{0};
std::atomic<int> objectCount{0};
// The object whose `init` ran last, even if that `init` failed; null once that object is
// destroyed.
std::atomic<TestAsioDriver *> currentDriver{nullptr};

// The reference comes without a lock: hold `sharedConfigMutex` while reading or writing through
// it. An object sees later changes only at its next `init`, since it works from its own copy.
Config &sharedConfig() {
  static Config config;
  return config;
}

std::mutex &sharedConfigMutex() {
  static std::mutex mutex;
  return mutex;
}

namespace {

struct TypeShape {
  std::size_t bytes;
  // The width of the value itself, which may be less than its container: the 32-bit types with 16
  // to 24 bits keep it in the low bits, with the sign extended above.
  int bits;  // 0: float
  bool big;
};

TypeShape shapeOf(long type) {
  switch (type) {
    case kInt16Msb:
      return {2, 16, true};
    case kInt24Msb:
      return {3, 24, true};
    case kInt32Msb:
      return {4, 32, true};
    case kFloat32Msb:
      return {4, 0, true};
    case kFloat64Msb:
      return {8, 0, true};
    case kInt32Msb16:
      return {4, 16, true};
    case kInt32Msb18:
      return {4, 18, true};
    case kInt32Msb20:
      return {4, 20, true};
    case kInt32Msb24:
      return {4, 24, true};
    case kInt16Lsb:
      return {2, 16, false};
    case kInt24Lsb:
      return {3, 24, false};
    case kInt32Lsb:
      return {4, 32, false};
    case kFloat64Lsb:
      return {8, 0, false};
    case kInt32Lsb16:
      return {4, 16, false};
    case kInt32Lsb18:
      return {4, 18, false};
    case kInt32Lsb20:
      return {4, 20, false};
    case kInt32Lsb24:
      return {4, 24, false};
    default:
      // Any type not listed above is treated as this one as well.
      return {4, 0, false};  // Float32LSB
  }
}

// The driver's own encoding of a value, written without the host's code.
void encode(double value, long type, unsigned char *out) {
  const TypeShape shape = shapeOf(type);
  unsigned long long bits = 0;
  if (shape.bits == 0 && shape.bytes == 4) {
    const float f = float(value);
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    bits = u;
  } else if (shape.bits == 0) {
    std::memcpy(&bits, &value, 8);
  } else {
    // Full scale is 2 to the power bits - 1: 0.5 in 16 bits becomes 16384, stored as 00 40 in
    // little-endian order and 40 00 in big-endian. -0.5 in a 16-bit value within 32 bits is stored
    // as 00 C0 FF FF.
    const auto whole = static_cast<long long>(
        std::llround(value * double(1LL << (shape.bits - 1))));
    bits = static_cast<unsigned long long>(whole);
  }
  for (std::size_t i = 0; i < shape.bytes; ++i)
    out[shape.big ? shape.bytes - 1 - i : i] =
        static_cast<unsigned char>(bits >> (8 * i));
}

}  // namespace

TestAsioDriver::TestAsioDriver() { ++objectCount; }

TestAsioDriver::~TestAsioDriver() {
  // Both kinds of thread use this object, so they must have ended before its members are
  // destroyed.
  stop();
  cancelTimers();
  TestAsioDriver *self = this;
  // Clears the pointer only if it still refers to this object; a newer one may have taken its
  // place. The exchange overwrites `self` when it fails, hence the local copy.
  currentDriver.compare_exchange_strong(self, nullptr);
  --objectCount;
}

HRESULT TestAsioDriver::QueryInterface(REFIID id, void **object) {
  if (!object) return E_POINTER;
  // ASIO hosts pass the driver's class id as the interface id too, so both ids give the same
  // interface.
  if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, kTestDriverClassId)) {
    *object = static_cast<IAsio *>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG TestAsioDriver::AddRef() { return ++references_; }

ULONG TestAsioDriver::Release() {
  // The count is kept in a local because the object may be gone by the time it is returned.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

namespace {

// This init's number among the process's: counted in its environment, which
// outlives this library when COM unloads it between one opening and the
// next.
int initsInProcess() {
  constexpr char kVariable[] = "QUORVEL_TEST_ASIO_INITS";
  char text[16] = {};
  const int before =
      GetEnvironmentVariableA(kVariable, text, sizeof text) ? atoi(text) : 0;
  snprintf(text, sizeof text, "%d", before + 1);
  SetEnvironmentVariableA(kVariable, text);
  return before + 1;
}

}  // namespace

AsioBool TestAsioDriver::init(void *) {
  {
    std::lock_guard lock(sharedConfigMutex());
    // The lock covers only the copy, so an `init` that blocks below does not keep others from the
    // shared configuration.
    config_ = sharedConfig();
  }
  // As a real driver did with its server gone: init blocks the caller.
  if (config_.initDelay > 0) Sleep(DWORD(config_.initDelay));
  ++initCount;
  currentDriver.store(this);
  // Inits are counted in the environment only while a failure message is set. With `initFailsFrom`
  // at 2, the first gives 1 and succeeds, and the second gives 2 and fails.
  if (!config_.initFailure.empty() &&
      initsInProcess() >= config_.initFailsFrom) {
    error_ = config_.initFailure;
    return kAsioFalse;
  }
  inputLatency_ = config_.inputLatency;
  outputLatency_ = config_.outputLatency;
  return kAsioTrue;
}

void TestAsioDriver::getDriverName(char *name) {
  std::strcpy(name, "Quorvel Test ASIO");
}

void TestAsioDriver::getErrorMessage(char *text) {
  // `strncpy` writes no terminator when the message fills the space, so the last of the 124 bytes
  // is set by hand.
  std::strncpy(text, error_.c_str(), 123);
  text[123] = '\0';
}

// The type depends on the channel number alone, so input 0 and output 0 always share one. The loop
// in `runCycle` relies on this when it copies raw bytes from one to the other.
long TestAsioDriver::typeOf(int channel) const {
  return std::size_t(channel) < config_.types.size()
             ? config_.types[std::size_t(channel)]
             : kFloat32Lsb;
}

std::size_t TestAsioDriver::bytesOf(int channel) const {
  return shapeOf(typeOf(channel)).bytes;
}

AsioError TestAsioDriver::getChannels(long *inputs, long *outputs) {
  *inputs = config_.inputs;
  *outputs = config_.outputs;
  return kAseOk;
}

void TestAsioDriver::trueLatencies(long *input, long *output) const {
  // Before buffers exist the size is not known: -1 stands for it.
  const long in = inputLatency_, out = outputLatency_;
  *input = in >= 0 ? in : frames_;
  *output = out >= 0 ? out : frames_;
}

AsioError TestAsioDriver::getLatencies(long *input, long *output) {
  if (settling_.load()) {
    *input = *output = 0;
    return kAseOk;
  }
  trueLatencies(input, output);
  return kAseOk;
}

// Starts a thread that calls `then` after `ms` milliseconds unless it is cancelled first. The
// mutex is released before the call, so the host may come back into the driver from it without
// meeting a held lock.
void TestAsioDriver::after(long ms, void (TestAsioDriver::*then)()) {
  std::lock_guard lock(timerMutex_);
  timerCancelled_ = false;
  timers_.emplace_back([this, ms, then] {
    std::unique_lock wait(timerMutex_);
    if (timerWake_.wait_for(wait, std::chrono::milliseconds(ms),
                            [this] { return timerCancelled_; }))
      return;
    wait.unlock();
    (this->*then)();
  });
}

void TestAsioDriver::cancelTimers() {
  std::vector<std::thread> timers;
  {
    std::lock_guard lock(timerMutex_);
    timerCancelled_ = true;
    // The threads are moved out and joined without the lock, because each needs the mutex to wake
    // up and see that it is cancelled. One already past its wait finishes its call first.
    timers.swap(timers_);
  }
  timerWake_.notify_all();
  for (std::thread &timer : timers) timer.join();
}

void TestAsioDriver::settle() {
  // Cleared before the host is told, so that a host asking for the latencies from within the
  // notice gets the true ones.
  settling_ = false;
  tell(kAsioLatenciesChanged, 0);
}

void TestAsioDriver::askForReset() {
  if (config_.resetPreferred > 0) {
    std::lock_guard lock(sharedConfigMutex());
    // Goes to the shared configuration and not to `config_`: this object goes on preferring its
    // old size, and those initialised later take the new one. It is stored before the request,
    // since the host may react at once.
    sharedConfig().preferred = config_.resetPreferred;
  }
  tell(kAsioResetRequest, 0);
}

// Takes effect on the next query or cycle, without a notice to the host. A negative value means
// the buffer size again.
void TestAsioDriver::setLatencies(long input, long output) {
  inputLatency_ = input;
  outputLatency_ = output;
}

AsioError TestAsioDriver::getBufferSize(long *minimum, long *maximum,
                                        long *preferred, long *granularity) {
  *minimum = config_.minimum;
  *maximum = config_.maximum;
  *preferred = config_.preferred;
  *granularity = config_.granularity;
  return kAseOk;
}

AsioError TestAsioDriver::canSampleRate(AsioSampleRate rate) {
  // The driver has one fixed rate, compared exactly. `setSampleRate` therefore changes nothing and
  // just accepts the rate already in force.
  return rate == config_.rate ? kAseOk : kAseNoClock;
}

AsioError TestAsioDriver::getSampleRate(AsioSampleRate *rate) {
  *rate = config_.rate;
  return kAseOk;
}

AsioError TestAsioDriver::setSampleRate(AsioSampleRate rate) {
  return canSampleRate(rate);
}

AsioError TestAsioDriver::getClockSources(AsioClockSource *clocks,
                                          long *count) {
  std::memset(clocks, 0, sizeof *clocks);
  std::strcpy(clocks->name, "Internal");
  clocks->isCurrentSource = kAsioTrue;
  *count = 1;
  return kAseOk;
}

AsioError TestAsioDriver::setClockSource(long reference) {
  return reference == 0 ? kAseOk : kAseInvalidParameter;
}

AsioError TestAsioDriver::getSamplePosition(AsioSamples *position,
                                            AsioTimeStamp *stamp) {
  position->hi = 0;
  position->lo = static_cast<unsigned long>(position_);
  stamp->hi = stamp->lo = 0;
  return kAseOk;
}

AsioError TestAsioDriver::controlPanel() {
  if (config_.modalPanel)
    MessageBoxW(nullptr, L"The test driver's control panel",
                L"Quorvel Test ASIO", MB_OK);
  return kAseOk;
}

AsioError TestAsioDriver::getChannelInfo(AsioChannelInfo *info) {
  const bool input = info->isInput == kAsioTrue;
  if (info->channel < 0 ||
      info->channel >= (input ? config_.inputs : config_.outputs))
    return kAseInvalidParameter;
  info->isActive = kAsioFalse;
  info->channelGroup = 0;
  info->type = typeOf(int(info->channel));
  // Channels count from 0 but are named from 1: input 0 is "Test In 1".
  std::snprintf(info->name, sizeof info->name, "%s %ld",
                input ? "Test In" : "Test Out", info->channel + 1);
  return kAseOk;
}

AsioError TestAsioDriver::createBuffers(AsioBufferInfo *infos, long channels,
                                        long bufferSize,
                                        AsioCallbacks *callbacks) {
  // Only the range is checked; a size that does not fit the granularity is accepted.
  if (bufferSize < config_.minimum || bufferSize > config_.maximum)
    return kAseInvalidMode;
  frames_ = bufferSize;
  callbacks_ = callbacks;
  if (config_.followsBuffers) {
    std::lock_guard lock(sharedConfigMutex());
    sharedConfig().preferred = bufferSize;
  }
  buffers_.clear();
  for (long i = 0; i < channels; ++i) {
    const int channel = int(infos[i].channelNum);
    // One block holds both halves of the double buffer. 128 frames of a 4-byte type take 1024
    // bytes, and the second half starts at byte 512.
    buffers_.push_back({infos[i].isInput == kAsioTrue, channel,
                        std::vector<unsigned char>(2 * std::size_t(bufferSize) *
                                                   bytesOf(channel))});
  }
  // A second pass, so that the host gets its pointers only once `buffers_` has stopped growing.
  for (long i = 0; i < channels; ++i) {
    Buffers &b = buffers_[std::size_t(i)];
    const std::size_t half = std::size_t(bufferSize) * bytesOf(b.channel);
    infos[i].buffers[0] = b.memory.data();
    infos[i].buffers[1] = b.memory.data() + half;
  }
  // As real drivers do, ask the host what it takes while making buffers.
  useTimeInfo_ =
      config_.timeInfo &&
      callbacks_->asioMessage(kAsioSelectorSupported, kAsioSupportsTimeInfo,
                              nullptr, nullptr) == 1 &&
      callbacks_->asioMessage(kAsioSupportsTimeInfo, 0, nullptr, nullptr) == 1;
  callbacks_->asioMessage(kAsioSupportsTimeCode, 0, nullptr, nullptr);
  long in = 0, out = 0;
  // Not `getLatencies`, which may answer zeros while settling: the loop has to be sized for the
  // real delay.
  trueLatencies(&in, &out);
  if (config_.settleMs > 0) {
    // Set before the timer starts, or a short one could clear it first and leave the driver
    // settling for good.
    settling_ = true;
    after(config_.settleMs, &TestAsioDriver::settle);
  }
  // Room for the whole delay and two buffers more. With the defaults and 128 frames, that is 128 +
  // 128 + 0 + 256 = 512 frames for each output.
  loopFrames_ =
      std::size_t(in + out + config_.delay) + 2 * std::size_t(frames_);
  loops_.assign(std::size_t(config_.outputs), {});
  for (int c = 0; c < config_.outputs; ++c)
    loops_[std::size_t(c)].assign(loopFrames_ * bytesOf(c), 0);
  return kAseOk;
}

// The order matters: the clock and the timers call the host through `callbacks_`, so both must
// have ended before it is cleared. A notice still waiting on a timer is dropped.
AsioError TestAsioDriver::disposeBuffers() {
  stop();
  cancelTimers();
  buffers_.clear();
  callbacks_ = nullptr;
  return kAseOk;
}

AsioError TestAsioDriver::outputReady() {
  return config_.outputReady ? kAseOk : kAseNotPresent;
}

// One buffer's worth of work on half `index`: fill the inputs, let the host process them, then
// store its outputs in the loops. The host must come in between, as it reads the first and writes
// the second.
void TestAsioDriver::runCycle(long index) {
  long in = 0, out = 0;
  trueLatencies(&in, &out);
  const auto delay = static_cast<unsigned long long>(in + out + config_.delay);
  const auto frames = std::size_t(frames_);
  for (Buffers &b : buffers_) {
    if (!b.input) continue;
    const std::size_t bytes = bytesOf(b.channel);
    unsigned char *half = b.memory.data() + std::size_t(index) * frames * bytes;
    for (std::size_t f = 0; f < frames; ++f) {
      const unsigned long long t = position_ + f;
      unsigned char *sample = half + f * bytes;
      if (config_.pattern) {
        // The pattern follows the running frame number, so it continues without a jump from one
        // buffer to the next.
        encode(patternValue(t), typeOf(b.channel), sample);
      } else if (b.channel < config_.outputs && t >= delay) {
        // What the host put out at frame t - delay. With the defaults and 128 frames the delay is
        // 256, so output frame 0 returns at input frame 256, the start of the third cycle. Before
        // that the test above gives silence and keeps the unsigned subtraction from going below
        // zero.
        const auto &loop = loops_[std::size_t(b.channel)];
        std::memcpy(sample, &loop[((t - delay) % loopFrames_) * bytes], bytes);
      } else {
        std::memset(sample, 0, bytes);
      }
    }
  }
  if (useTimeInfo_) {
    AsioTime time{};
    time.timeInfo.sampleRate = config_.rate;
    time.timeInfo.samplePosition.lo = static_cast<unsigned long>(position_);
    time.timeInfo.flags = 0x7;
    callbacks_->bufferSwitchTimeInfo(&time, index, kAsioTrue);
  } else {
    callbacks_->bufferSwitch(index, kAsioTrue);
  }
  for (Buffers &b : buffers_) {
    if (b.input) continue;
    const std::size_t bytes = bytesOf(b.channel);
    const unsigned char *half =
        b.memory.data() + std::size_t(index) * frames * bytes;
    auto &loop = loops_[std::size_t(b.channel)];
    for (std::size_t f = 0; f < frames; ++f)
      std::memcpy(&loop[((position_ + f) % loopFrames_) * bytes],
                  half + f * bytes, bytes);
  }
  // Moves on only after the host's call, so a position asked for during the call is that of the
  // buffer's first frame.
  position_ += frames;
}

void TestAsioDriver::pace() {
  using Clock = std::chrono::steady_clock;
  const auto period =
      std::chrono::duration<double>(double(frames_) / config_.rate);
  // Each deadline is reckoned from the one before and not from the time of waking, so small delays
  // do not add up. 128 frames at 48000 Hz make a period of about 2.67 ms.
  auto next = Clock::now();
  // Begins with half 1 because `start` has already run half 0, then alternates between the two.
  for (long index = 1; running_.load(); index ^= 1) {
    next += std::chrono::duration_cast<Clock::duration>(period);
    std::this_thread::sleep_until(next);
    // Asked again because `stop` may have been called during the sleep; no cycle is to begin after
    // that.
    if (running_.load()) runCycle(index);
  }
}

AsioError TestAsioDriver::start() {
  // Refused without buffers, since there are no callbacks to run, and while already running.
  if (!callbacks_ || running_.load()) return kAseInvalidMode;
  position_ = 0;
  running_ = true;
  // As a real driver did: the first cycle on the calling thread.
  runCycle(0);
  // Started only after the first cycle has returned, so two cycles never overlap.
  clock_ = std::thread([this] { pace(); });
  // Once a process, as a server's buffer size changes once.
  static std::atomic<bool> resetAsked{false};
  // The flag is shared by all driver objects and is used up only when a reset is configured.
  if (config_.resetAfterMs > 0 && !resetAsked.exchange(true))
    after(config_.resetAfterMs, &TestAsioDriver::askForReset);
  return kAseOk;
}

// When it returns, the clock thread has ended and calls the host no more. Because of the join it
// has to be called from a different thread than the clock's. Calling it again, or before `start`,
// does nothing.
AsioError TestAsioDriver::stop() {
  running_ = false;
  if (clock_.joinable()) clock_.join();
  return kAseOk;
}

// Gives the host's answer, or 0 when no buffers exist and there is therefore nobody to tell.
long TestAsioDriver::tell(long selector, long value) {
  return callbacks_ ? callbacks_->asioMessage(selector, value, nullptr, nullptr)
                    : 0;
}

}  // namespace quorvel::testasio
