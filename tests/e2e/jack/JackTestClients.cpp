/*
 * Runs JACK clients beside the program under test: one plays a precomputed, looped signal, the
 * other copies what arrives into memory sized beforehand. Once a client is activated, libjack
 * calls process() on a thread of its own each cycle, and that forwards to the derived
 * processCycle(). The test thread and the recorder's cycles meet in atomics: record() raises a
 * request count, the next cycle starts over at frame 0, and the full flag hands the samples back.
 * Activate a client before connecting its ports, as JACK refuses connections of inactive ones.
 */
#include "JackTestClients.h"

#include <algorithm>
#include <cstring>

// The feeder and recorder share port buffers with the clients they are
// connected to in this process. JACK orders the clients of a cycle through
// futexes the thread sanitizer cannot see, and lets a client run into the
// next cycle while a late one still reads (an xrun; sanitized builds are
// slow). Only their own accesses to those buffers are exempt, so races in
// the code under test still show.
extern "C" const char *__tsan_default_suppressions() {
  // The sanitizer matches these names against the stacks of a race report, so renaming a class or
  // its processCycle() means changing the text here too.
  return "race:quorvel::testing::SignalFeeder::processCycle\n"
         "race:quorvel::testing::Recorder::processCycle\n";
}

namespace quorvel::testing {

// JackNoStartServer makes the open fail when no server runs, instead of launching one. client_
// then stays null, and activate(), connect() and addPort() report failure. The callbacks are set
// here because JACK takes them only while a client is inactive.
TestClient::TestClient(const std::string &name) {
  jack_status_t status{};
  client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
  if (client_ == nullptr) return;
  jack_set_process_callback(client_, process, this);
  jack_set_xrun_callback(client_, countXrun, this);
}

int TestClient::countXrun(void *self) {
  static_cast<TestClient *>(self)->xruns_.fetch_add(1);
  return 0;
}

void letNotificationsSettle() {
#if defined(__SANITIZE_THREAD__)
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
#endif
#endif
}

TestClient::~TestClient() {
  deactivate();
  letNotificationsSettle();
  if (client_ != nullptr) jack_client_close(client_);
}

void TestClient::deactivate() {
  if (active_) jack_deactivate(client_);
  active_ = false;
}

// Asks libjack, which may have altered the requested name to keep it unique on the server.
std::string TestClient::name() const {
  return client_ ? jack_get_client_name(client_) : "";
}

bool TestClient::activate() {
  active_ = client_ != nullptr && jack_activate(client_) == 0;
  return active_;
}

bool TestClient::connect(const std::string &source,
                         const std::string &destination) {
  return client_ != nullptr &&
         jack_connect(client_, source.c_str(), destination.c_str()) == 0;
}

std::vector<std::string> TestClient::ports(const std::string &pattern,
                                           unsigned long flags) const {
  std::vector<std::string> result;
  if (client_ == nullptr) return result;
  const char **names =
      jack_get_ports(client_, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, flags);
  if (names == nullptr) return result;
  for (const char **name = names; *name; ++name) result.emplace_back(*name);
  jack_free(names);
  return result;
}

// Keeps the largest upper bound: ports at 256 and 512 frames give 512. Without a client or a
// matching port the answer is 0.
int TestClient::physicalLatency(unsigned long direction,
                                jack_latency_callback_mode_t mode) const {
  jack_nframes_t latency = 0;
  for (const std::string &name : ports("", JackPortIsPhysical | direction)) {
    jack_latency_range_t range{};
    jack_port_get_latency_range(jack_port_by_name(client_, name.c_str()), mode,
                                &range);
    latency = std::max(latency, range.max);
  }
  return int(latency);
}

std::vector<std::string> TestClient::connections(
    const std::string &port) const {
  std::vector<std::string> result;
  jack_port_t *handle = jack_port_by_name(client_, port.c_str());
  if (handle == nullptr) return result;
  // Unlike jack_port_get_connections(), this also works for ports of other clients.
  const char **names = jack_port_get_all_connections(client_, handle);
  if (names == nullptr) return result;
  for (const char **name = names; *name; ++name) result.emplace_back(*name);
  jack_free(names);
  return result;
}

jack_port_t *TestClient::addPort(const std::string &name, unsigned long flags) {
  return client_ ? jack_port_register(client_, name.c_str(),
                                      JACK_DEFAULT_AUDIO_TYPE, flags, 0)
                 : nullptr;
}

int TestClient::process(jack_nframes_t frames, void *self) {
  static_cast<TestClient *>(self)->processCycle(frames);
  return 0;
}

float countingSignal(int channel, long frame) {
  // Channel c lies in [0.1 (c + 1), 0.1 (c + 2)): no two channels meet, and
  // within 100000 frames no two frames repeat.
  return 0.1f * float(channel + 1) + 1e-6f * float(frame % 100000);
}

// Calls `signal` for the whole loop up front, so a cycle only copies samples, whatever the signal
// costs to compute.
SignalFeeder::SignalFeeder(int channels, Signal signal, long loopFrames)
    : TestClient("feeder") {
  for (int c = 0; c < channels; ++c) {
    ports_.push_back(addPort("out_" + std::to_string(c + 1), JackPortIsOutput));
    std::vector<float> channelSamples(static_cast<std::size_t>(loopFrames));
    for (long f = 0; f < loopFrames; ++f)
      channelSamples[std::size_t(f)] = signal(c, f);
    samples_.push_back(std::move(channelSamples));
  }
}

SignalFeeder::~SignalFeeder() { deactivate(); }

std::string SignalFeeder::output(int channel) const {
  return jack_port_name(ports_.at(std::size_t(channel)));
}

// position_ runs on past the loop and the modulo wraps it: with 192000 samples and 1024 frames a
// cycle, the 188th cycle starts at 191488 and its frame 512 reads sample 0 again.
void SignalFeeder::processCycle(jack_nframes_t frames) {
  const long loop = long(samples_.empty() ? 1 : samples_[0].size());
  for (std::size_t c = 0; c < ports_.size(); ++c) {
    auto *out = static_cast<float *>(jack_port_get_buffer(ports_[c], frames));
    for (jack_nframes_t f = 0; f < frames; ++f)
      out[f] = samples_[c][std::size_t((position_ + long(f)) % loop)];
  }
  position_ += long(frames);
}

Recorder::Recorder(int channels, std::size_t capacityFrames,
                   const std::string &name)
    : TestClient(name) {
  for (int c = 0; c < channels; ++c) {
    ports_.push_back(addPort("in_" + std::to_string(c + 1), JackPortIsInput));
    samples_.emplace_back(capacityFrames, 0.f);
  }
}

Recorder::~Recorder() { deactivate(); }

std::string Recorder::input(int channel) const {
  return jack_port_name(ports_.at(std::size_t(channel)));
}

void Recorder::record() {
  // A full recording is not being written, so this cannot cross a cycle.
  full_.store(false, std::memory_order_relaxed);
  // Raised after the flag is cleared: the other way round, a cycle could fill a short recording
  // first and have its full mark wiped, leaving waitUntilFull() to time out.
  requests_.fetch_add(1, std::memory_order_release);
}

bool Recorder::waitUntilFull(std::chrono::seconds timeout) {
  // The acquire pairs with the release store in processCycle(), so a caller that sees true also
  // sees the copied samples.
  return eventually([this] { return full_.load(std::memory_order_acquire); },
                    timeout);
}

const std::vector<float> &Recorder::samples(int channel) const {
  return samples_.at(std::size_t(channel));
}

void Recorder::processCycle(jack_nframes_t frames) {
  lastFrames_.store(frames);
  cycles_.fetch_add(1);
  const int requests = requests_.load(std::memory_order_acquire);
  // Several record() calls between two cycles amount to one restart. written_ and requestsServed_
  // are plain members because only cycles touch them.
  if (requests != requestsServed_) {
    requestsServed_ = requests;
    written_ = 0;
  }
  if (requestsServed_ == 0 || samples_.empty()) return;
  const std::size_t capacity = samples_[0].size();
  if (written_ >= capacity) return;
  // The last cycle may be cut short: 48000 frames at 256 a cycle take 187 whole cycles (47872
  // frames) and 128 frames of the next.
  const std::size_t count = std::min<std::size_t>(frames, capacity - written_);
  for (std::size_t c = 0; c < ports_.size(); ++c) {
    const auto *in =
        static_cast<const float *>(jack_port_get_buffer(ports_[c], frames));
    std::memcpy(samples_[c].data() + written_, in, count * sizeof(float));
  }
  written_ += count;
  if (written_ == capacity) full_.store(true, std::memory_order_release);
}

}  // namespace quorvel::testing
