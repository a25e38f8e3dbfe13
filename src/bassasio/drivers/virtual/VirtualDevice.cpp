#include "VirtualDevice.h"

#include <new>
#include <optional>

namespace asio {

using namespace virtual_device;

VirtualDevice::VirtualDevice(VirtualPacing pacing) : pacing_(pacing) {}

VirtualDevice::~VirtualDevice() { stop(); }

std::string VirtualDevice::name() const { return std::string(kName); }

bool VirtualDevice::open() {
  open_ = true;
  return true;
}

void VirtualDevice::close() {
  stop();
  open_ = false;
}

int VirtualDevice::channelCount(Direction direction) const {
  return direction == Direction::input ? kInputCount : kOutputCount;
}

std::string VirtualDevice::channelName(Direction direction, int channel) const {
  if (channel < 0 || channel >= channelCount(direction)) return {};
  const auto index = static_cast<std::size_t>(channel);
  return std::string(direction == Direction::input ? kInputNames[index]
                                                   : kOutputNames[index]);
}

double VirtualDevice::sampleRate() const { return kSampleRate; }

BufferSizes VirtualDevice::bufferSizes() const { return kBufferSizes; }

int VirtualDevice::latency(Direction direction, int frames) const {
  return latencyFrames(direction, frames);
}

bool VirtualDevice::start(const StreamRequest &request, CycleHandler &handler) {
  if (!open_ || started_.load(std::memory_order_acquire) ||
      !isSupportedBufferSize(request.frames)) {
    return false;
  }
  // A cycle that stopped the device from within may still be finishing.
  thread_.stop();
  try {
    cycle_.prepare(request, handler);
  } catch (const std::bad_alloc &) {
    return false;
  }
  started_.store(true, std::memory_order_release);
  if (pacing_ == VirtualPacing::manual) return true;

  std::optional<PacingClock> clock;
  if (pacing_ == VirtualPacing::realTime) {
    clock.emplace(request.frames, static_cast<int>(kSampleRate));
  }
  if (!thread_.start(cycle_, clock)) {
    started_.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

void VirtualDevice::stop() {
  started_.store(false, std::memory_order_release);
  thread_.stop();
}

int VirtualDevice::runCycles(int count) noexcept {
  if (pacing_ != VirtualPacing::manual) return 0;
  int ran = 0;
  while (ran < count && started_.load(std::memory_order_acquire)) {
    cycle_.run();
    ++ran;
  }
  return ran;
}

std::unique_ptr<Driver> makeVirtualDevice(VirtualPacing pacing) {
  return std::make_unique<VirtualDevice>(pacing);
}

}  // namespace asio
