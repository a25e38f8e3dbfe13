// The built-in virtual test device: test signals of known level, loopback
// inputs and outputs, paced like a sound card. Always available.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "CycleThread.h"
#include "Driver.h"
#include "VirtualCycle.h"
#include "VirtualFigures.h"

namespace asio {

enum class VirtualPacing {
  realTime,     // one cycle per buffer period, on a steady clock
  freeRunning,  // cycles back to back, for tests and benchmarks
  manual,       // no thread: cycles run only in runCycles(), on its caller
};

class VirtualDevice final : public Driver {
 public:
  explicit VirtualDevice(VirtualPacing pacing = VirtualPacing::realTime);
  ~VirtualDevice() override;

  std::string name() const override;
  std::string typeId() const override { return "virtual"; }
  bool open() override;
  void close() override;

  int channelCount(Direction direction) const override;
  std::string channelName(Direction direction, int channel) const override;

  double sampleRate() const override;
  BufferSizes bufferSizes() const override;
  int latency(Direction direction, int frames) const override;

  // False unless open, stopped, and frames a power of two within the
  // buffer sizes. Channels beyond the request's flags count as inactive.
  // Every signal and loopback line starts afresh.
  bool start(const StreamRequest &request, CycleHandler &handler) override;
  void stop() override;

  // Manual pacing: runs up to `count` cycles on the calling thread, fewer if
  // stopped meanwhile, and returns how many ran. Runs none otherwise.
  int runCycles(int count) noexcept;

 private:
  const VirtualPacing pacing_;
  bool open_ = false;
  // Also cleared by a stop() from within a cycle.
  std::atomic<bool> started_{false};
  virtual_device::VirtualCycle cycle_;
  virtual_device::CycleThread thread_;
};

std::unique_ptr<Driver> makeVirtualDevice(
    VirtualPacing pacing = VirtualPacing::realTime);

}  // namespace asio
