// A cycle handler for the rig: plays a signal in which every frame of every
// channel has a value of its own (exact in 16-bit and wider formats) and
// records what comes back, frame by frame, into memory reserved beforehand.
// Also counts the events a driver reports.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <vector>

#include "Driver.h"
#include "RecordedEvents.h"

namespace quorvel::testing {

// Never zero, a multiple of 1/32768, repeating after 30000 frames.
float loopSignal(int channel, long frame);

class LoopRecorder final : public quorvel::bassasio::CycleHandler {
 public:
  LoopRecorder(int channels, std::size_t capacityFrames);

  void processCycle(int frames, const float *const *inputs,
                    float *const *outputs) noexcept override;

  // Frames recorded so far (grows while running).
  std::size_t recorded() const { return recorded_.load(); }
  long cycles() const { return cycles_.load(); }
  int lastCycleFrames() const { return lastFrames_.load(); }
  // What came in on `channel` at frame `frame` since start.
  float input(int channel, std::size_t frame) const;
  // The next cycle sleeps this long, once (to make an xrun).
  void stallNextCycle(std::chrono::milliseconds stall) { stall_ = stall; }

  // Frames between a frame played and its return, measured from the first
  // sound to come back after frame `from`: -1 if none came back, or if any
  // later frame recorded does not match the signal played that many
  // frames before (on any channel).
  long roundTrip(std::size_t from = 0) const;

 private:
  const int channels_;
  std::vector<std::vector<float>> inputs_;
  std::atomic<std::size_t> recorded_{0};
  std::atomic<long> cycles_{0};
  std::atomic<int> lastFrames_{0};
  std::atomic<std::chrono::milliseconds> stall_{std::chrono::milliseconds(0)};
};

}  // namespace quorvel::testing
