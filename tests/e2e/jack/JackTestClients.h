// JACK clients the tests run beside Quorvel on the test's server: one that
// plays a known signal, one that records what reaches it. Each lives until
// destroyed; its ports are "<client>:out_N" or "<client>:in_N", N from 1.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace quorvel::testing {

// A client on the server JACK_DEFAULT_SERVER names; by itself it only
// looks at the graph.
class TestClient {
 public:
  explicit TestClient(const std::string &name);
  virtual ~TestClient();
  TestClient(const TestClient &) = delete;
  TestClient &operator=(const TestClient &) = delete;

  jack_client_t *handle() const { return client_; }
  std::string name() const;
  bool activate();
  bool connect(const std::string &source, const std::string &destination);
  // Full names of the audio ports matching a regular expression.
  std::vector<std::string> ports(const std::string &pattern,
                                 unsigned long flags = 0) const;
  std::vector<std::string> connections(const std::string &port) const;
  // What libjack itself reports for the server's physical ports of one
  // direction (JackPortIsOutput: capture, JackPortIsInput: playback): the
  // largest latency, in frames.
  int physicalLatency(unsigned long direction,
                      jack_latency_callback_mode_t mode) const;
  // Xruns the server reported since this client opened: a loaded machine
  // may miss a cycle's deadline now and then.
  long xruns() const { return xruns_.load(); }

 protected:
  // Derived clients call this first in their destructor: no cycle may run
  // into a half-destroyed client.
  void deactivate();
  jack_port_t *addPort(const std::string &name, unsigned long flags);

 private:
  static int process(jack_nframes_t frames, void *self);
  static int countXrun(void *self);
  virtual void processCycle(jack_nframes_t) {}

  jack_client_t *client_ = nullptr;
  bool active_ = false;
  std::atomic<long> xruns_{0};
};

// Every channel and frame gets a value of its own, so a sample that arrives
// a frame late or on the wrong channel is seen.
float countingSignal(int channel, long frame);

// Plays `signal` on its outputs, from frame 0 at activation.
class SignalFeeder final : public TestClient {
 public:
  using Signal = float (*)(int channel, long frame);
  SignalFeeder(int channels, Signal signal, long loopFrames = 192000);
  ~SignalFeeder() override;
  std::string output(int channel) const;  // 0-based

 private:
  void processCycle(jack_nframes_t frames) override;

  std::vector<jack_port_t *> ports_;
  std::vector<std::vector<float>> samples_;  // precomputed, looped
  long position_ = 0;
};

// Records its inputs into preallocated memory, from record() on until full.
class Recorder final : public TestClient {
 public:
  // Two clients of one name would share port names under PipeWire: a
  // second recorder needs a name of its own.
  Recorder(int channels, std::size_t capacityFrames,
           const std::string &name = "recorder");
  ~Recorder() override;
  std::string input(int channel) const;  // 0-based

  // Starts a fresh recording with the next cycle.
  void record();
  // Waits (bounded) until the recording is full; false if it did not fill.
  bool waitUntilFull(std::chrono::seconds timeout = std::chrono::seconds(20));
  // Only once full.
  const std::vector<float> &samples(int channel) const;
  // Frames per cycle of the last cycle seen.
  jack_nframes_t lastCycleFrames() const { return lastFrames_.load(); }
  long cyclesSeen() const { return cycles_.load(); }

 private:
  void processCycle(jack_nframes_t frames) override;

  std::vector<jack_port_t *> ports_;
  std::vector<std::vector<float>> samples_;
  std::atomic<int> requests_{0};
  int requestsServed_ = 0;
  std::size_t written_ = 0;
  std::atomic<bool> full_{false};
  std::atomic<jack_nframes_t> lastFrames_{0};
  std::atomic<long> cycles_{0};
};

// Under the thread sanitizer, waits until the notifications of earlier graph
// changes have been handled: libjack stops a closing client's threads with
// asynchronous cancellation, which deadlocks the sanitizer's runtime when it
// hits a thread inside one of its interceptors. Call before closing a client.
void letNotificationsSettle();

// Waits (bounded) until `condition` holds; false if it never did.
template <typename Condition>
bool eventually(Condition condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace quorvel::testing

#include <thread>

template <typename Condition>
bool quorvel::testing::eventually(Condition condition,
                                  std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}
