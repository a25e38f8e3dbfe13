// Drives a manually paced virtual device for exact sample checks: starts it
// with chosen channels, plays a chosen signal on the outputs and records
// every input, cycle after cycle, on the test's own thread.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "RecordedEvents.h"
#include "VirtualDevice.h"

#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#include <sanitizer/rtsan_interface.h>
#define QUORVEL_HARNESS_UNDER_RTSAN 1
#endif
#endif

namespace quorvel::bassasio::testing {

namespace vd = quorvel::bassasio::virtual_device;

// Output sample at stream position `frame` of output `channel`.
using OutputSignal = std::function<float(int channel, std::int64_t frame)>;

class RecordingHandler final : public CycleHandler {
 public:
  void processCycle(int frames, const float *const *inputs,
                    float *const *outputs) noexcept override {
#ifdef QUORVEL_HARNESS_UNDER_RTSAN
    // The recorder is test instrumentation: its allocations are not the
    // device's.
    __rtsan::ScopedDisabler recorderMayAllocate;
#endif
    framesSeen.push_back(frames);
    for (int c = 0; c < vd::kInputCount; ++c) {
      inputWasNull[c].push_back(inputs[c] == nullptr);
      if (inputs[c] != nullptr)
        recorded[c].insert(recorded[c].end(), inputs[c], inputs[c] + frames);
    }
    for (int c = 0; c < vd::kOutputCount; ++c) {
      outputWasNull[c].push_back(outputs[c] == nullptr);
      if (outputs[c] == nullptr) continue;
      for (int i = 0; i < frames; ++i)
        outputs[c][i] = play ? play(c, position + i) : 0.0f;
    }
    position += frames;
  }

  OutputSignal play;
  std::int64_t position = 0;
  std::vector<int> framesSeen;
  std::array<std::vector<float>, vd::kInputCount> recorded;
  std::array<std::vector<bool>, vd::kInputCount> inputWasNull;
  std::array<std::vector<bool>, vd::kOutputCount> outputWasNull;
};

// What the device reports through its events, counted.
using InputFlags = std::array<bool, vd::kInputCount>;
using OutputFlags = std::array<bool, vd::kOutputCount>;

template <std::size_t N>
constexpr std::array<bool, N> allOn() {
  std::array<bool, N> flags{};
  flags.fill(true);
  return flags;
}

struct ManualDevice {
  ManualDevice() {
    device.attach(events);
    device.open();
  }

  // Applies a setting, failing the test if it is refused.
  void set(const std::string &id, const std::string &value) {
    ASSERT_NE(device.applySetting(id, value), SettingApplied::refused)
        << id << " = " << value;
  }

  bool start(int frames, InputFlags inputs = allOn<vd::kInputCount>(),
             OutputFlags outputs = allOn<vd::kOutputCount>()) {
    activeInputs = inputs;
    activeOutputs = outputs;
    handler = RecordingHandler{};
    handler.play = play;
    return device.start({frames, activeInputs, activeOutputs}, handler);
  }

  testing::RecordedEvents events;
  VirtualDevice device{VirtualPacing::manual};
  RecordingHandler handler;
  OutputSignal play;
  InputFlags activeInputs{};
  OutputFlags activeOutputs{};
};

}  // namespace quorvel::bassasio::testing
