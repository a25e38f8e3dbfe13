// A driver whose every answer a test sets beforehand, to reach the host's
// failure paths and to drive cycles by hand or at full speed.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Driver.h"

namespace quorvel::bassasio::testing {

// What a scripted driver answers; shared so a test can read what the host
// asked for after the driver has been handed over.
struct DriverScript {
  std::string name = "Scripted";
  std::string type = "scripted";  // the driver type, as typeId() names it
  bool opens = true;
  // How long open() blocks first, as a driver waiting on its server does.
  std::chrono::milliseconds openDelay{0};
  // How long the host lets open() take (the contract's default unless set).
  std::optional<std::chrono::milliseconds> openDeadline;
  bool starts = true;
  const char *startFailure = nullptr;  // why, when it does not start
  // How long close() takes (a server that takes clients up once a cycle).
  std::chrono::milliseconds closeTakes{0};
  std::vector<std::string> inputs{"In 1", "In 2"};
  std::vector<std::string> outputs{"Out 1", "Out 2"};
  double rate = 48000.0;
  BufferSizes sizes{64, 2048, 256, -1};
  int inputLatency = 256;
  int outputLatency = 512;
  // What settings() answers, and what applying any of them answers.
  std::vector<Setting> settings;
  SettingApplied applies = SettingApplied::now;
  // Posted as a reset, as a driver would, when applying answers nextStart
  // while started; none: the driver leaves the announcement to the host.
  const char *resetReason = nullptr;
  // Runs cycles on a thread of its own, back to back, while started.
  bool freeRunning = false;
  // Fills input channel `c` at frame `f` of a free-running cycle.
  std::function<float(int c, long f)> signal = [](int c, long f) {
    return float(c + 1) + float(f) / 1000.f;
  };

  // Observed.
  std::atomic<int> opened{0};
  std::atomic<int> closed{0};
  std::vector<std::pair<std::string, std::string>> applied;
  // Where the driver posts, once the host attached it: a test posts here
  // as the driver would.
  DriverEvents *events = nullptr;
  std::atomic<long> cyclesRun{0};
  std::atomic<bool> running{false};
  int startedFrames = 0;
  std::vector<bool> activeInputs, activeOutputs;
  CycleHandler *handler = nullptr;
};

class ScriptedDriver final : public Driver {
 public:
  explicit ScriptedDriver(std::shared_ptr<DriverScript> script)
      : script_(std::move(script)) {}
  ~ScriptedDriver() override { stop(); }

  std::string name() const override { return script_->name; }
  std::string typeId() const override { return script_->type; }
  bool open() override {
    if (script_->openDelay.count() > 0)
      std::this_thread::sleep_for(script_->openDelay);
    ++script_->opened;
    script_->events = &events();
    return script_->opens;
  }
  std::chrono::milliseconds openDeadline() const override {
    return script_->openDeadline.value_or(Driver::openDeadline());
  }
  void close() override {
    stop();
    std::this_thread::sleep_for(script_->closeTakes);
    ++script_->closed;
  }
  int channelCount(Direction d) const override {
    return int(channels(d).size());
  }
  std::string channelName(Direction d, int channel) const override {
    return channels(d).at(size_t(channel));
  }
  double sampleRate() const override { return script_->rate; }
  BufferSizes bufferSizes() const override { return script_->sizes; }
  int latency(Direction d, int) const override {
    return d == Direction::input ? script_->inputLatency
                                 : script_->outputLatency;
  }
  const char *startFailure() const override {
    return script_->starts ? nullptr : script_->startFailure;
  }
  bool start(const StreamRequest &request, CycleHandler &handler) override {
    if (!script_->starts) return false;
    script_->startedFrames = request.frames;
    script_->activeInputs.assign(request.activeInputs.begin(),
                                 request.activeInputs.end());
    script_->activeOutputs.assign(request.activeOutputs.begin(),
                                  request.activeOutputs.end());
    script_->handler = &handler;
    prepareBuffers(request.frames);
    script_->running = true;
    if (script_->freeRunning) {
      stopRequested_ = false;
      worker_ = std::thread([this] {
        while (!stopRequested_.load(std::memory_order_acquire)) runCycle();
      });
    }
    return true;
  }
  void stop() override {
    stopRequested_.store(true, std::memory_order_release);
    if (worker_.joinable()) worker_.join();
    script_->running = false;
  }
  std::vector<Setting> settings() const override { return script_->settings; }
  SettingApplied applySetting(const std::string &id,
                              const std::string &value) override {
    if (script_->applies != SettingApplied::refused)
      script_->applied.emplace_back(id, value);
    if (script_->applies == SettingApplied::nextStart && script_->running &&
        script_->resetReason)
      events().resetNeeded(script_->resetReason);
    return script_->applies;
  }

  // One cycle: inputs from the script's signal, outputs kept for reading.
  void runCycle() {
    const int frames = script_->startedFrames;
    const long first = script_->cyclesRun.load() * frames;
    for (size_t c = 0; c < inputBuffers_.size(); ++c)
      if (inputPointers_[c])
        for (int f = 0; f < frames; ++f)
          inputBuffers_[c][size_t(f)] = script_->signal(int(c), first + f);
    script_->handler->processCycle(frames, inputPointers_.data(),
                                   outputPointers_.data());
    script_->cyclesRun.fetch_add(1, std::memory_order_release);
  }
  const std::vector<float> &outputBuffer(int channel) const {
    return outputBuffers_.at(size_t(channel));
  }
  std::vector<float> &inputBuffer(int channel) {
    return inputBuffers_.at(size_t(channel));
  }

 private:
  const std::vector<std::string> &channels(Direction d) const {
    return d == Direction::input ? script_->inputs : script_->outputs;
  }
  void prepareBuffers(int frames) {
    auto prepare = [frames](const std::vector<bool> &active,
                            std::vector<std::vector<float>> &buffers,
                            auto &pointers) {
      buffers.assign(active.size(), std::vector<float>(size_t(frames), 0.f));
      pointers.assign(active.size(), nullptr);
      for (size_t c = 0; c < active.size(); ++c)
        if (active[c]) pointers[c] = buffers[c].data();
    };
    prepare(script_->activeInputs, inputBuffers_, inputPointers_);
    prepare(script_->activeOutputs, outputBuffers_, outputPointers_);
    // Outputs start dirty so a test sees whether the host wrote them.
    for (auto &b : outputBuffers_) std::fill(b.begin(), b.end(), 99.f);
  }

  std::shared_ptr<DriverScript> script_;
  std::vector<std::vector<float>> inputBuffers_, outputBuffers_;
  std::vector<const float *> inputPointers_;
  std::vector<float *> outputPointers_;
  std::atomic<bool> stopRequested_{false};
  std::thread worker_;
};

}  // namespace quorvel::bassasio::testing
