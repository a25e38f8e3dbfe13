#include "JackDevice.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "JackNames.h"

namespace asio::jack {

namespace {

constexpr const char *kClientName = "Quorvel";

int index(Direction direction) { return direction == Direction::input ? 0 : 1; }

}  // namespace

JackDevice::JackDevice(std::string name, JackServerAddress server)
    : name_(std::move(name)), server_(std::move(server)) {}

JackDevice::~JackDevice() { close(); }

bool JackDevice::open() {
  close();
  client_ = openJackClient(kClientName, server_);
  if (client_ == nullptr) return false;
  serverGone_.store(false);
  // Only the info variant: on a clean shutdown libjack calls both, and one
  // handler is enough. Callbacks can only be set while inactive.
  jack_on_info_shutdown(client_, onServerGone, this);
  jack_set_buffer_size_callback(client_, onBufferSize, this);
  jack_set_process_callback(client_, JackCycle::process, &cycle_);
  sampleRate_ = jack_get_sample_rate(client_);
  readPhysicalPorts();
  rememberLatencies();
  return true;
}

void JackDevice::close() {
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
  const auto &ports = physical(direction);
  if (channel < 0 || std::size_t(channel) >= ports.size()) return {};
  return ports[std::size_t(channel)].channelName;
}

int JackDevice::serverFrames() const {
  if (client_ == nullptr) return 0;
  if (started_) return callbackFrames_.load(std::memory_order_relaxed);
  return int(jack_get_buffer_size(client_));
}

BufferSizes JackDevice::bufferSizes() const {
  const int frames = serverFrames();
  return {frames, frames, frames, 0};
}

int JackDevice::maximumLatency(Direction direction) const {
  const jack_latency_callback_mode_t mode =
      direction == Direction::input ? JackCaptureLatency : JackPlaybackLatency;
  jack_nframes_t latency = 0;
  for (const PhysicalPort &physicalPort : physical(direction)) {
    if (physicalPort.port == nullptr) continue;
    jack_latency_range_t range{};
    jack_port_get_latency_range(physicalPort.port, mode, &range);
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
  if (client_ == nullptr || started_ || serverGone_.load()) return false;
  const int frames = serverFrames();
  if (request.frames != frames) return false;
  callbackFrames_.store(frames, std::memory_order_relaxed);

  std::vector<jack_port_t *> inputs, outputs;
  const bool registered =
      registerPorts(Direction::input, request.activeInputs, inputs) &&
      registerPorts(Direction::output, request.activeOutputs, outputs);
  cycle_.prepare(frames, std::move(inputs), std::move(outputs), handler);
  started_ = true;
  if (!registered || jack_activate(client_) != 0 || !connectPorts()) {
    stop();
    return false;
  }
  cycle_.startHandler();
  rememberLatencies();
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

void JackDevice::onServerGone(jack_status_t, const char *, void *device) {
  // On libjack's notification thread; close() happens on the caller's.
  // Once only, should libjack report the death twice.
  if (!static_cast<JackDevice *>(device)->serverGone_.exchange(true))
    noteClientOfDeadServer();
}

int JackDevice::onBufferSize(jack_nframes_t frames, void *device) {
  static_cast<JackDevice *>(device)->callbackFrames_.store(
      int(frames), std::memory_order_relaxed);
  return 0;
}

}  // namespace asio::jack
