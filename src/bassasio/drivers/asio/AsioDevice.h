// One installed ASIO driver behind the host's driver contract. The driver
// object lives in an apartment of its own (AsioApartment) from open() to
// close(); its cycles arrive on the driver's own threads through the
// callbacks handed to createBuffers, which carry no context pointer (see
// AsioDevice.cpp for why that is safe).
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AsioApartment.h"
#include "AsioInterface.h"
#include "AsioRegistry.h"
#include "Driver.h"
#include "SampleConverters.h"

namespace quorvel::bassasio::asio {

// How long a driver may take to answer one call (init included).
inline constexpr std::chrono::milliseconds kDriverDeadline{4000};

class AsioDevice final : public Driver {
 public:
  explicit AsioDevice(InstalledDriver installed);
  ~AsioDevice() override;

  std::string name() const override { return installed_.name; }
  std::string typeId() const override { return "asio"; }
  bool open() override;
  void close() override;

  int channelCount(Direction direction) const override;
  std::string channelName(Direction direction, int channel) const override;
  double sampleRate() const override;
  BufferSizes bufferSizes() const override;
  int latency(Direction direction, int frames) const override;

  bool start(const StreamRequest &request, CycleHandler &handler) override;
  const char *startFailure() const override { return startFailure_; }
  void stop() override;

  // The apartment's own deadline decides, so its reason is the one kept.
  std::chrono::milliseconds openDeadline() const override {
    return kDriverDeadline + std::chrono::seconds(1);
  }
  bool hasOwnPanel() const override { return true; }
  bool showOwnPanel() override;
  const char *openFailure() const override {
    return openFailure_.empty() ? nullptr : openFailure_.c_str();
  }

  std::vector<Setting> settings() const override;
  SettingApplied applySetting(const std::string &id,
                              const std::string &value) override;

  // The callbacks' way in (AsioDevice.cpp).
  void cycle(long index) noexcept;
  long message(long selector, long value) noexcept;

 private:
  struct Channel {
    std::string name;
    AsioSampleType type = 0;
    long group = 0;
  };
  struct Figures {
    std::vector<Channel> inputs, outputs;
    BufferSizes sizes;
    double rate = 0;
  };

  // On the apartment's thread.
  bool createAndInit();
  void release();
  bool readFigures(Figures &figures);
  void readLatencies();
  // Releases the driver and makes it afresh: drivers keep stale sizes
  // until released. Control calls only.
  bool reopen();
  bool call(const std::function<void()> &task) const;

  const InstalledDriver installed_;
  std::unique_ptr<AsioApartment> apartment_;
  IAsio *driver_ = nullptr;  // used on the apartment's thread only
  Figures figures_;
  // Read again after createBuffers and when the driver says they changed.
  mutable long inputLatency_ = 0, outputLatency_ = 0;
  std::string openFailure_;
  const char *startFailure_ = nullptr;
  std::optional<double> wantedRate_;  // applied at the next start
  bool started_ = false;

  // The running stream, set up in start(): what cycle() reads.
  struct ActiveChannel {
    Direction direction;
    int channel;
    void *buffers[2];
    SampleConverter converter;
    std::vector<float> scratch;
  };
  std::vector<ActiveChannel> active_;
  std::vector<const float *> inputPointers_;
  std::vector<float *> outputPointers_;
  int frames_ = 0;
  CycleHandler *handler_ = nullptr;
  bool outputReady_ = false;
  std::atomic<bool> running_{false};
  // Set from the driver's threads; acted on by the next control call.
  std::atomic<bool> resetPending_{false};
  mutable std::atomic<bool> latenciesChanged_{false};
};

}  // namespace quorvel::bassasio::asio
