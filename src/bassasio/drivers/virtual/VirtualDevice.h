// The built-in virtual test device: test signals of known level, loopback
// inputs and outputs, paced like a sound card. Always available.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "CycleThread.h"
#include "Driver.h"
#include "VirtualCycle.h"
#include "VirtualFigures.h"
#include "VirtualSettings.h"

namespace quorvel::bassasio {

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

  // The rate and preferred size in effect: those the running stream took,
  // or when stopped those the settings chose.
  double sampleRate() const override;
  BufferSizes bufferSizes() const override;
  int latency(Direction direction, int frames) const override;

  // Every signal and loopback line starts afresh, at the chosen rate.
  bool start(const StreamRequest &request, CycleHandler &handler) override;
  void stop() override;

  // The rate and preferred size apply at once while stopped, at the next
  // start while started (and ask for a reset); the loopback settings and
  // the dropout hook apply at once, from the next cycle.
  std::vector<Setting> settings() const override;
  SettingApplied applySetting(const std::string &id,
                              const std::string &value) override;

  // Manual pacing: runs up to `count` cycles on the calling thread, fewer if
  // stopped meanwhile, and returns how many ran. Runs none otherwise.
  int runCycles(int count) noexcept;

 private:
  const VirtualPacing pacing_;
  // Also cleared by a stop() from within a cycle.
  std::atomic<bool> started_{false};
  virtual_device::VirtualSettings settings_;
  virtual_device::ChosenStream inEffect_;
  virtual_device::VirtualCycle cycle_;
  drivers::CycleThread thread_;
};

std::unique_ptr<Driver> makeVirtualDevice(
    VirtualPacing pacing = VirtualPacing::realTime);

}  // namespace quorvel::bassasio
