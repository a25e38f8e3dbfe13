// A driver that passes every call to another one: the base of test drivers
// that wrap a real one and change only what they must.
#pragma once

#include "Driver.h"

namespace quorvel::bassasio::testing {

class ForwardingDriver : public Driver {
 public:
  explicit ForwardingDriver(Driver &inner) : inner_(inner) {}

  std::string name() const override { return inner_.name(); }
  std::string typeId() const override { return inner_.typeId(); }
  bool open() override { return inner_.open(); }
  void close() override { inner_.close(); }
  int channelCount(Direction d) const override {
    return inner_.channelCount(d);
  }
  std::string channelName(Direction d, int channel) const override {
    return inner_.channelName(d, channel);
  }
  double sampleRate() const override { return inner_.sampleRate(); }
  BufferSizes bufferSizes() const override { return inner_.bufferSizes(); }
  int latency(Direction d, int frames) const override {
    return inner_.latency(d, frames);
  }
  bool start(const StreamRequest &request, CycleHandler &handler) override {
    return inner_.start(request, handler);
  }
  void stop() override { inner_.stop(); }
  int maximumCycleFrames(int frames) const override {
    return inner_.maximumCycleFrames(frames);
  }
  int currentCycleFrames(int frames) const override {
    return inner_.currentCycleFrames(frames);
  }
  std::vector<Setting> settings() const override { return inner_.settings(); }
  SettingApplied applySetting(const std::string &id,
                              const std::string &value) override {
    return inner_.applySetting(id, value);
  }

 protected:
  // Events the inner driver posts reach the host this one is attached to.
  void attachInner() { inner_.attach(events()); }
  Driver &inner() const { return inner_; }

 private:
  Driver &inner_;
};

}  // namespace quorvel::bassasio::testing
