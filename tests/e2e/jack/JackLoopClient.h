// A JACK client that closes a loop the way a lab's cable, card or speaker
// would, with every property a test may want to know exactly: a whole-frame
// delay, a clock drifting against the server's (the delay grows steadily,
// resampled through a windowed sinc), a one-pole low-pass, a band-pass, a
// gain (negative: inverted), a polynomial distortion, a hard clip, added
// Gaussian noise, ports that are physical and report chosen latencies, and
// spans dropped, repeated or zeroed at chosen frames; with two channels,
// crosstalk between them. What reaches its playback port comes back on its
// capture port.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "JackTestClients.h"

namespace quorvel::testing {

enum class SpanKind { dropped, repeated, zeroed, clicked };

// At `frame` of the loop's output, counted from the first sound that came
// in, `frames` frames are skipped, played again or silenced; or, clicked,
// `level` is added to that one frame.
struct LoopSpan {
  SpanKind kind = SpanKind::dropped;
  std::int64_t frame = 0;
  std::int64_t frames = 0;
  float level = 0;
};

struct LoopShape {
  // At least the largest span dropped: the loop can only skip ahead into
  // what it already holds.
  std::size_t delayFrames = 0;
  double lowPassHz = 0;  // 0: none
  double gain = 1.0;
  // The delay grows by this (parts per million) from the first sound on:
  // the loop's far end runs on a clock this much slower. At least 32
  // frames of delay with it, for the resampler's taps.
  double driftPpm = 0;
  // A Butterworth band-pass of second-order sections (0: none), this many
  // at each edge (2: fourth order, as a telephone line's codec).
  double bandLowHz = 0;
  double bandHighHz = 0;
  int bandSections = 1;
  // What comes out is held within +-clip (0: none): a converter driven
  // past full scale.
  double clip = 0;
  // White Gaussian noise added to what comes out, at this RMS level (0:
  // none).
  double noiseRms = 0;
  // y = x + square x^2 + cube x^3, after the low-pass and the gain.
  double square = 0;
  double cube = 0;
  // Two loops side by side (ports _2), each also carrying the other's
  // signal at this gain, after the distortion.
  int channels = 1;
  double crosstalkGain = 0;
  // Registered as physical ports (a device's channels) with these
  // latencies; otherwise plain client ports reporting none.
  bool physical = false;
  jack_nframes_t captureLatency = 0;
  jack_nframes_t playbackLatency = 0;
  std::vector<LoopSpan> spans;
};

class JackLoopClient final : public TestClient {
 public:
  JackLoopClient(const std::string &name, LoopShape shape);
  ~JackLoopClient() override;
  // Where the loop's signal goes in and where it comes out.
  std::string input(int channel = 0) const;
  std::string output(int channel = 0) const;
  // Puts the loop between port `source` and port `destination`, waiting
  // (bounded) for both, since a client's ports appear before it is active
  // and jackd refuses to connect them until then; false if it never could.
  bool wireBetween(const std::string &source, const std::string &destination);
  // Whether any sound has come in yet (any thread).
  bool heard() const { return heard_.load(std::memory_order_relaxed); }

 private:
  static void setLatencies(jack_latency_callback_mode_t mode, void *self);
  void processCycle(jack_nframes_t frames) override;
  float take(std::int64_t outputFrame, int channel);
  // A channel's input at a fractional frame, through the resampler.
  double at(double frame, int channel) const;
  float noise();
  struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    double run(double x);
  };
  static Biquad butterworth(double hz, double rate, bool highPass);

  const LoopShape shape_;
  double lowPassCoefficient_ = 0;
  double lowPassed_[2] = {0, 0};
  std::vector<Biquad> band_[2];
  std::vector<float> sinc_;  // kernel rows, one per fraction step
  std::uint32_t noiseState_ = 0x9e3779b9u;  // xorshift: no allocation, no lock
  jack_port_t *in_ = nullptr;
  jack_port_t *out_ = nullptr;
  jack_port_t *in2_ = nullptr;  // the second channel's, when it has one
  jack_port_t *out2_ = nullptr;
  std::vector<float> history_[2];  // a ring of what came in, per channel
  std::int64_t inFrames_ = 0;      // written into the ring
  std::int64_t firstSound_ = -1;
  std::atomic<bool> heard_{false};
  std::int64_t outFrames_ = 0;
};

}  // namespace quorvel::testing
