// A JACK server seen as one device: its physical capture ports are the
// inputs, its physical playback ports the outputs, in the server's order.
//
// JACK runs at the server's buffer size only, so that is the one size the
// device offers and accepts, and latency() answers the server's current
// figure whatever size it is asked about. The server may change its size
// while the device runs (jack_bufsize, PipeWire's quantum): cycles of any
// size are relayed, and the change is reported as a reset.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "Driver.h"
#include "JackCycle.h"
#include "JackServerLink.h"
#include "ProgressWatchdog.h"

namespace quorvel::bassasio::jack {

// The name the device's client has on the server.
inline constexpr const char *kClientName = "Quorvel";

class JackDevice final : public Driver {
 public:
  // `listedWith`, if not null, is an inactive client on `server` that the
  // first open() takes over instead of opening another; closed by
  // releaseListing() or the destructor if no open() took it.
  JackDevice(std::string name, JackServerAddress server,
             jack_client_t *listedWith = nullptr);
  ~JackDevice() override;

  std::string name() const override { return name_; }
  std::string typeId() const override { return "jack"; }
  bool open() override;
  const char *openFailure() const override { return openFailure_; }
  std::chrono::milliseconds openDeadline() const override {
    return kServerCallDeadline;
  }
  // A stopped server answers nothing until it runs again; one that runs
  // takes a client change up within a cycle or two.
  std::chrono::milliseconds lateCallWait() const override {
    return serverProcessStopped(server_) ? std::chrono::milliseconds(0)
                                         : kServerCallDeadline;
  }
  void close() override;
  void releaseListing() override { closeListingClient(); }

  int channelCount(Direction direction) const override;
  std::string channelName(Direction direction, int channel) const override;

  double sampleRate() const override { return sampleRate_; }
  BufferSizes bufferSizes() const override;
  int latency(Direction direction, int frames) const override;

  bool start(const StreamRequest &request, CycleHandler &handler) override;
  const char *startFailure() const override { return startFailure_; }
  void stop() override;
  int maximumCycleFrames(int requestedFrames) const override;
  int currentCycleFrames(int requestedFrames) const override;

  // Server name, rate, buffer size (applied to the server at once), xruns
  // since Start and DSP load.
  std::vector<Setting> settings() const override;
  SettingApplied applySetting(const std::string &id,
                              const std::string &value) override;

 private:
  struct PhysicalPort {
    std::string portName;     // full JACK name, to connect to
    std::string channelName;  // as shown
    jack_port_t *port = nullptr;
  };

  static void onListingServerGone(jack_status_t, const char *, void *device);
  static void onListingServerShutdown(void *device);
  static void onServerGone(jack_status_t, const char *, void *device);
  static void onServerShutdown(void *device);
  static int onBufferSize(jack_nframes_t frames, void *device);
  static int onXrun(void *device);
  static int onGraphOrder(void *device);

  void reportServerGone();
  void closeListingClient();
  const std::vector<PhysicalPort> &physical(Direction direction) const;
  void readPhysicalPorts();
  int serverFrames() const;
  // The buffer size the panel shows: the server's, or empty where none is
  // known (closed).
  std::string shownFrames() const;
  int maximumLatency(Direction direction) const;
  void rememberLatencies();
  // Ports for the active channels, null for the others; false if one could
  // not be registered.
  bool registerPorts(Direction direction, std::span<const bool> active,
                     std::vector<jack_port_t *> &ports);
  bool connectPorts();
  void unregisterPorts();

  const std::string name_;
  const JackServerAddress server_;
  jack_client_t *client_ = nullptr;
  const char *openFailure_ = nullptr;
  const char *startFailure_ = nullptr;
  jack_client_t *listingClient_ = nullptr;  // until the first open()
  std::atomic<bool> listingServerGone_{false};
  std::atomic<bool> serverGone_{false};
  std::atomic<bool> started_{false};  // read by the buffer-size callback

  std::vector<PhysicalPort> capture_, playback_;
  double sampleRate_ = 0;
  // The callback's figure while active: PipeWire's getter lags behind it.
  std::atomic<int> callbackFrames_{0};
  std::atomic<unsigned> xrunsSinceStart_{0};
  // The figures last read, answered once the server is gone.
  int knownLatency_[2] = {0, 0};

  JackCycle cycle_;
  // A server that stops answering (stopped, hung) neither dies nor says so.
  drivers::ProgressWatchdog watchdog_;
};

}  // namespace quorvel::bassasio::jack
