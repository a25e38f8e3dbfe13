/*
 * Runs the cycle from a paced thread, a free-running thread or the caller of runCycles(). New
 * rates and sizes gather in settings_ and reach inEffect_, which the reporting methods read, only
 * while no stream is started or as one starts or stops; the loopback controls are read by the
 * cycles directly. started_ is set once prepare() has succeeded and cleared before the thread is
 * stopped.
 */
#include "VirtualDevice.h"

#include <new>
#include <optional>

namespace quorvel::bassasio {

using namespace virtual_device;

VirtualDevice::VirtualDevice(VirtualPacing pacing) : pacing_(pacing) {}

VirtualDevice::~VirtualDevice() { stop(); }

std::string VirtualDevice::name() const { return std::string(kName); }

bool VirtualDevice::open() { return true; }

void VirtualDevice::close() { stop(); }

int VirtualDevice::channelCount(Direction direction) const {
  return direction == Direction::input ? kInputCount : kOutputCount;
}

std::string VirtualDevice::channelName(Direction direction, int channel) const {
  if (direction == Direction::input)
    return inputName(channel, inEffect_.sampleRate);
  return std::string(kOutputNames[static_cast<std::size_t>(channel)]);
}

double VirtualDevice::sampleRate() const { return inEffect_.sampleRate; }

BufferSizes VirtualDevice::bufferSizes() const {
  return virtual_device::bufferSizes(inEffect_.preferredFrames);
}

int VirtualDevice::latency(Direction direction, int frames) const {
  return latencyFrames(direction, frames);
}

bool VirtualDevice::start(const StreamRequest &request, CycleHandler &handler) {
  // A cycle that stopped the device from within may still be finishing.
  thread_.stop();
  inEffect_ = settings_.chosen();
  try {
    cycle_.prepare(request, inEffect_.sampleRate, handler, settings_.controls(),
                   events());
  } catch (const std::bad_alloc &) {
    // started_ is not set yet, so after a failed allocation the device still counts as stopped.
    return false;
  }
  // Set before the thread starts, so that a stop() from the very first cycle is not overwritten
  // afterwards.
  started_.store(true, std::memory_order_release);
  if (pacing_ == VirtualPacing::manual) return true;

  // Left empty for free running, which has no period to wait for.
  std::optional<drivers::PacingClock> clock;
  if (pacing_ == VirtualPacing::realTime)
    clock.emplace(request.frames, inEffect_.sampleRate);
  if (!thread_.start(cycle_, clock)) {
    started_.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

void VirtualDevice::stop() {
  // Cleared first, so that a runCycles() loop ends after its current cycle even when that cycle
  // made this call.
  started_.store(false, std::memory_order_release);
  thread_.stop();
  // Stopped, the figures are those the next start takes: the host sizes
  // that start by them.
  inEffect_ = settings_.chosen();
}

std::vector<Setting> VirtualDevice::settings() const {
  return settings_.describe();
}

SettingApplied VirtualDevice::applySetting(const std::string &id,
                                           const std::string &value) {
  const bool started = started_.load(std::memory_order_acquire);
  const SettingApplied applied = settings_.apply(id, value, started);
  // Only the sample rate and preferred size give this result, and only while started; inEffect_
  // then keeps the running stream's figures.
  if (applied == SettingApplied::nextStart)
    events().resetNeeded("settings changed for the next start");
  if (!started) inEffect_ = settings_.chosen();
  return applied;
}

int VirtualDevice::runCycles(int count) noexcept {
  if (pacing_ != VirtualPacing::manual) return 0;
  int ran = 0;
  // The flag is checked before each cycle: if the third of ten calls stop(), that cycle finishes
  // and 3 is returned.
  while (ran < count && started_.load(std::memory_order_acquire)) {
    cycle_.runCycle();
    ++ran;
  }
  return ran;
}

std::unique_ptr<Driver> makeVirtualDevice(VirtualPacing pacing) {
  return std::make_unique<VirtualDevice>(pacing);
}

}  // namespace quorvel::bassasio
