#include "JackDevice.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>

#include "BlockLimits.h"
#include "JackNames.h"
#include "SettingText.h"

namespace quorvel::bassasio::jack {

namespace {

// The buffer sizes the panel offers: JACK's usual range, powers of two.
constexpr int kSmallestPanelSize = 16;
constexpr int kLargestPanelSize = 4096;
// No cycle for this long (or three periods, if longer) is a server that
// stopped answering.
constexpr std::chrono::milliseconds kStallLimit{500};
constexpr int kStallPeriods = 3;

int index(Direction direction) { return direction == Direction::input ? 0 : 1; }

}  // namespace

JackDevice::JackDevice(std::string name, JackServerAddress server,
                       jack_client_t *listedWith)
    : name_(std::move(name)),
      server_(std::move(server)),
      listingClient_(listedWith) {
  // Until open() takes it, a death of the server is only taken note of:
  // no host may be attached yet to hear of it.
  if (listingClient_ == nullptr) return;
  jack_on_info_shutdown(listingClient_, onListingServerGone, this);
  jack_on_shutdown(listingClient_, onListingServerShutdown, this);
}

JackDevice::~JackDevice() {
  close();
  closeListingClient();
}

void JackDevice::closeListingClient() {
  if (listingClient_ == nullptr) return;
  jack_client_close(listingClient_);
  listingClient_ = nullptr;
  if (listingServerGone_.exchange(false)) noteClientOfDeadServerClosed();
}

bool JackDevice::open() {
  close();
  // A listing client whose server died is closed above, and the open
  // below fails as it would have.
  openFailure_ = nullptr;
  // Nothing would answer: a stopped server (a listing client opens
  // without asking it, and nothing after could start), or one a look still
  // waits on (an open would queue behind it).
  // A look that is only slow (a server with long cycles) is waited for,
  // within part of the open's own deadline.
  if (serverProcessStopped(server_) ||
      (listingClient_ == nullptr &&
       !serverLooks().waitUntilIdle(kServerCallDeadline / 2))) {
    openFailure_ = "server not responding";
    return false;
  }
  client_ = std::exchange(listingClient_, nullptr);
  if (client_ == nullptr)
    client_ = openJackClient(kClientName, server_, &openFailure_);
  if (client_ == nullptr) return false;
  serverGone_.store(false);
  // JACK 2 calls the info variant when its server dies and both on a clean
  // shutdown; PipeWire's libjack calls only the plain one when the daemon
  // goes. Both report once. Callbacks can only be set while inactive.
  jack_on_info_shutdown(client_, onServerGone, this);
  jack_on_shutdown(client_, onServerShutdown, this);
  jack_set_buffer_size_callback(client_, onBufferSize, this);
  jack_set_xrun_callback(client_, onXrun, this);
  // The server works latencies out again whenever its graph changes (a
  // client that joins, a connection): a latency callback of our own would
  // have to set our ports' figures too, this one only passes the news on.
  jack_set_graph_order_callback(client_, onGraphOrder, this);
  jack_set_process_callback(client_, JackCycle::process, &cycle_);
  // The listing client's server died just before: already counted.
  if (listingServerGone_.exchange(false)) serverGone_.store(true);
  sampleRate_ = jack_get_sample_rate(client_);
  readPhysicalPorts();
  rememberLatencies();
  return true;
}

void JackDevice::close() {
  if (listingServerGone_.load()) closeListingClient();
  stop();
  if (client_ != nullptr) {
    // Safe after the server died too: it then fails quickly.
    jack_client_close(client_);
    client_ = nullptr;
    if (serverGone_.load()) noteClientOfDeadServerClosed();
  }
  capture_.clear();
  playback_.clear();
  sampleRate_ = 0;
}

void JackDevice::readPhysicalPorts() {
  auto read = [this](unsigned long flags, std::vector<PhysicalPort> &ports) {
    ports.clear();
    const char **names = jack_get_ports(
        client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | flags);
    if (names == nullptr) return;
    for (const char **name = names; *name != nullptr; ++name)
      ports.push_back(
          {*name, jackChannelName(*name), jack_port_by_name(client_, *name)});
    jack_free(names);
  };
  // A port that sends into the graph captures; one that receives plays.
  read(JackPortIsOutput, capture_);
  read(JackPortIsInput, playback_);
}

const std::vector<JackDevice::PhysicalPort> &JackDevice::physical(
    Direction d) const {
  return d == Direction::input ? capture_ : playback_;
}

int JackDevice::channelCount(Direction direction) const {
  return int(physical(direction).size());
}

std::string JackDevice::channelName(Direction direction, int channel) const {
  return physical(direction)[std::size_t(channel)].channelName;
}

int JackDevice::serverFrames() const {
  if (client_ == nullptr) return 0;
  if (started_) return callbackFrames_.load(std::memory_order_relaxed);
  return int(jack_get_buffer_size(client_));
}

std::string JackDevice::shownFrames() const {
  if (client_ != nullptr)
    return std::to_string(started_ ? currentCycleFrames(0) : serverFrames());
  // Listed and not yet opened, the listing client reads the figure without
  // asking the server; closed, no size is known, and none is shown.
  if (listingClient_ != nullptr && !listingServerGone_.load())
    return std::to_string(jack_get_buffer_size(listingClient_));
  return {};
}

BufferSizes JackDevice::bufferSizes() const {
  const int frames = serverFrames();
  return {frames, frames, frames, 0};
}

int JackDevice::maximumLatency(Direction direction) const {
  const jack_latency_callback_mode_t mode =
      direction == Direction::input ? JackCaptureLatency : JackPlaybackLatency;
  // While started, only the ports the channels in use are connected to
  // count: another card's (or a loop's) ports may lag quite differently.
  const std::vector<jack_port_t *> &inUse = direction == Direction::input
                                                ? cycle_.inputPorts()
                                                : cycle_.outputPorts();
  const std::vector<PhysicalPort> &ports = physical(direction);
  // A direction with no channel in use answers what one of them would have.
  const bool anyInUse = started_ && std::any_of(inUse.begin(), inUse.end(),
                                                [](jack_port_t *port) {
                                                  return port != nullptr;
                                                });
  jack_nframes_t latency = 0;
  for (std::size_t c = 0; c < ports.size(); ++c) {
    if (ports[c].port == nullptr) continue;
    if (anyInUse && (c >= inUse.size() || inUse[c] == nullptr)) continue;
    jack_latency_range_t range{};
    jack_port_get_latency_range(ports[c].port, mode, &range);
    latency = std::max(latency, range.max);
  }
  return int(latency);
}

void JackDevice::rememberLatencies() {
  for (Direction d : {Direction::input, Direction::output})
    knownLatency_[index(d)] = maximumLatency(d);
}

int JackDevice::latency(Direction direction, int) const {
  if (client_ == nullptr) return 0;
  // The server rescales its figures when its buffer size changes.
  if (!serverGone_.load()) return maximumLatency(direction);
  return knownLatency_[index(direction)];
}

bool JackDevice::start(const StreamRequest &request, CycleHandler &handler) {
  startFailure_ = nullptr;
  if (serverGone_.load()) {
    startFailure_ = "server gone";
    return false;
  }
  // Under PipeWire the size read before activation can be the default
  // quantum rather than the one the ports will run at: the cycles and the
  // buffer-size callback bring the real one.
  callbackFrames_.store(serverFrames(), std::memory_order_relaxed);
  xrunsSinceStart_.store(0, std::memory_order_relaxed);

  std::vector<jack_port_t *> inputs, outputs;
  const bool registered =
      registerPorts(Direction::input, request.activeInputs, inputs) &&
      registerPorts(Direction::output, request.activeOutputs, outputs);
  cycle_.prepare(maximumCycleFrames(request.frames), std::move(inputs),
                 std::move(outputs), handler, events());
  started_ = true;
  if (!registered)
    startFailure_ = "the server refused to register the ports";
  else if (jack_activate(client_) != 0)
    startFailure_ = "the server refused to activate the client";
  else if (!connectPorts())
    startFailure_ = "the ports could not be connected to the server's";
  if (startFailure_ != nullptr) {
    stop();
    return false;
  }
  cycle_.startHandler();
  rememberLatencies();
  const auto periods = std::chrono::milliseconds(
      sampleRate_ > 0
          ? (long long)(kStallPeriods * 1000.0 * request.frames / sampleRate_)
          : 0);
  watchdog_.start(cycle_.cycleCount(), std::max(kStallLimit, periods), events(),
                  "server not responding");
  return true;
}

bool JackDevice::registerPorts(Direction direction,
                               std::span<const bool> active,
                               std::vector<jack_port_t *> &ports) {
  const bool input = direction == Direction::input;
  ports.assign(physical(direction).size(), nullptr);
  bool allRegistered = true;
  for (std::size_t c = 0; c < ports.size() && c < active.size(); ++c) {
    if (!active[c]) continue;
    const std::string portName =
        (input ? "in_" : "out_") + std::to_string(c + 1);
    ports[c] =
        jack_port_register(client_, portName.c_str(), JACK_DEFAULT_AUDIO_TYPE,
                           input ? JackPortIsInput : JackPortIsOutput, 0);
    allRegistered = allRegistered && ports[c] != nullptr;
  }
  return allRegistered;
}

bool JackDevice::connectPorts() {
  auto connect = [this](const std::vector<jack_port_t *> &ports,
                        const std::vector<PhysicalPort> &physicalPorts,
                        bool input) {
    for (std::size_t c = 0; c < ports.size(); ++c) {
      if (ports[c] == nullptr) continue;
      const char *ours = jack_port_name(ports[c]);
      const char *theirs = physicalPorts[c].portName.c_str();
      const int result = input ? jack_connect(client_, theirs, ours)
                               : jack_connect(client_, ours, theirs);
      if (result != 0 && result != EEXIST) return false;
    }
    return true;
  };
  return connect(cycle_.inputPorts(), capture_, true) &&
         connect(cycle_.outputPorts(), playback_, false);
}

void JackDevice::stop() {
  if (!started_) return;
  watchdog_.stop();
  cycle_.stopHandler();
  // Returns once no process callback runs; after the server died it fails
  // at once, and no callback runs then either.
  jack_deactivate(client_);
  cycle_.finish();
  unregisterPorts();
  started_ = false;
}

void JackDevice::unregisterPorts() {
  for (const auto *ports : {&cycle_.inputPorts(), &cycle_.outputPorts()})
    for (jack_port_t *port : *ports)
      if (port != nullptr) jack_port_unregister(client_, port);
}

int JackDevice::maximumCycleFrames(int) const { return kMaxBlockFrames; }

int JackDevice::currentCycleFrames(int requestedFrames) const {
  // The cycles are the truth; the callback's figure can lag behind them.
  const int cycled = cycle_.lastCycleFrames();
  if (cycled > 0) return cycled;
  const int announced = callbackFrames_.load(std::memory_order_relaxed);
  return announced > 0 ? announced : requestedFrames;
}

void JackDevice::onListingServerGone(jack_status_t, const char *,
                                     void *device) {
  onListingServerShutdown(device);
}

void JackDevice::onListingServerShutdown(void *device) {
  auto &self = *static_cast<JackDevice *>(device);
  if (!self.listingServerGone_.exchange(true)) noteClientOfDeadServer();
}

void JackDevice::onServerGone(jack_status_t, const char *, void *device) {
  static_cast<JackDevice *>(device)->reportServerGone();
}

void JackDevice::onServerShutdown(void *device) {
  static_cast<JackDevice *>(device)->reportServerGone();
}

void JackDevice::reportServerGone() {
  // On libjack's notification thread; close() happens on the caller's.
  // Once only, as libjack may report the death through both callbacks.
  if (serverGone_.exchange(true)) return;
  noteClientOfDeadServer();
  events().deviceLost("server gone");
}

int JackDevice::onBufferSize(jack_nframes_t frames, void *device) {
  // On the process thread at activation (jackd2), on the notification
  // thread afterwards.
  auto &self = *static_cast<JackDevice *>(device);
  const int previous =
      self.callbackFrames_.exchange(int(frames), std::memory_order_relaxed);
  if (self.started_ && previous != int(frames))
    self.events().resetNeeded("buffer size changed");
  return 0;
}

int JackDevice::onGraphOrder(void *device) {
  static_cast<JackDevice *>(device)->events().latenciesChanged();
  return 0;
}

int JackDevice::onXrun(void *device) {
  auto &self = *static_cast<JackDevice *>(device);
  self.xrunsSinceStart_.fetch_add(1, std::memory_order_relaxed);
  self.events().xruns(1);
  return 0;
}

std::vector<Setting> JackDevice::settings() const {
  const bool reachable = client_ != nullptr && !serverGone_.load();
  char load[32];
  std::snprintf(load, sizeof load, "%.1f %%",
                reachable ? double(jack_cpu_load(client_)) : 0.0);
  using drivers::described;
  constexpr Setting::Kind kFigure = Setting::Kind::figure;
  std::vector<std::string> sizes;
  for (int size = kSmallestPanelSize; size <= kLargestPanelSize; size *= 2)
    sizes.push_back(std::to_string(size));
  return {
      described("server", "Server", kFigure, server_.displayName),
      described("rate", "Sample rate (Hz)", kFigure,
                std::to_string(int(sampleRate_))),
      drivers::choice("buffer-size", "Buffer size (frames)", shownFrames(),
                      std::move(sizes)),
      described(
          "xruns", "Xruns since Start", kFigure,
          std::to_string(xrunsSinceStart_.load(std::memory_order_relaxed))),
      described("dsp-load", "DSP load", kFigure, load),
  };
}

SettingApplied JackDevice::applySetting(const std::string &id,
                                        const std::string &value) {
  if (id != "buffer-size") return SettingApplied::refused;
  const std::optional<int> frames = drivers::parseWholeNumber(value);
  if (!frames || *frames < kSmallestPanelSize || *frames > kLargestPanelSize ||
      !std::has_single_bit(unsigned(*frames)))
    return SettingApplied::refused;
  // The server's own setting, not ours: without a server there is nothing
  // to store it in. A running relay goes on at the new size.
  if (client_ == nullptr || serverGone_.load()) return SettingApplied::refused;
  if (jack_set_buffer_size(client_, jack_nframes_t(*frames)) != 0)
    return SettingApplied::refused;
  return SettingApplied::now;
}

}  // namespace quorvel::bassasio::jack
