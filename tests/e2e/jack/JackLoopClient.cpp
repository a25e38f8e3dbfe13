/*
 * Each cycle stores the incoming frames in per-channel rings, then builds every output frame from
 * an earlier one. take() finds that frame from the delay, the spans passed and the drift, reading
 * it directly or through at() when the drift makes its position fractional. Filters, gain,
 * distortion, crosstalk, clip and noise follow in that order. The constructor sizes the rings and
 * computes the tables and coefficients, so the cycle itself allocates nothing. The input and
 * output frame counters advance together and are the clock for the delay, spans and drift.
 */
#include "JackLoopClient.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvel::testing {

namespace {

// Room for the longest delay (ten seconds and more at 48 kHz) plus the
// spans that look back or ahead.
constexpr std::size_t kHistoryFrames = 1 << 20;
// The resampler: a Lanczos kernel of 16 lobes each side, tabled at 1/1024
// of a frame and interpolated between.
constexpr int kSincLobes = 16;
constexpr int kSincSteps = 1024;

// Zero is answered apart because the formula would divide zero by zero there; from 16 frames out
// the kernel has ended.
double lanczos(double x) {
  if (x == 0) return 1.0;
  if (std::fabs(x) >= kSincLobes) return 0.0;
  const double px = std::numbers::pi * x;
  return kSincLobes * std::sin(px) * std::sin(px / kSincLobes) / (px * px);
}

}  // namespace

JackLoopClient::JackLoopClient(const std::string &name, LoopShape shape)
    : TestClient(name), shape_(std::move(shape)) {
  // Only the channels in use get a ring. processCycle counts channels by in2_, so the empty second
  // ring of a single-channel loop is never indexed.
  for (int c = 0; c < std::min(shape_.channels, 2); ++c)
    history_[c].assign(kHistoryFrames, 0.0f);
  const unsigned long physical =
      shape_.physical ? JackPortIsPhysical | JackPortIsTerminal : 0;
  // As a card's ports: what the graph plays into, what it captures from.
  in_ = addPort(shape_.physical ? "playback_loop" : "in_1",
                JackPortIsInput | physical);
  out_ = addPort(shape_.physical ? "capture_loop" : "out_1",
                 JackPortIsOutput | physical);
  if (shape_.channels > 1) {
    in2_ = addPort(shape_.physical ? "playback_loop_2" : "in_2",
                   JackPortIsInput | physical);
    out2_ = addPort(shape_.physical ? "capture_loop_2" : "out_2",
                    JackPortIsOutput | physical);
  }
  if (handle() != nullptr) {
    // JACK wants its callbacks set before the client is activated.
    jack_set_latency_callback(handle(), setLatencies, this);
    const double rate = double(jack_get_sample_rate(handle()));
    if (shape_.lowPassHz > 0)
      lowPassCoefficient_ =
          1.0 - std::exp(-2.0 * std::numbers::pi * shape_.lowPassHz / rate);
    // Each channel gets its own sections, because a Biquad carries the state of the signal that
    // runs through it.
    for (auto &band : band_)
      for (int i = 0; shape_.bandHighHz > 0 && i < shape_.bandSections; ++i) {
        band.push_back(butterworth(shape_.bandLowHz, rate, true));
        band.push_back(butterworth(shape_.bandHighHz, rate, false));
      }
  }
  if (shape_.driftPpm != 0) {
    // Row r holds the taps for a source r / kSincSteps of a frame past a
    // whole one: tap k weighs the input at whole + k - kSincLobes + 1.
    sinc_.resize(std::size_t(kSincSteps + 1) * 2 * kSincLobes);
    // Row kSincSteps, a whole frame on, is included so that at() can blend row 1023 with the one
    // after it.
    for (int r = 0; r <= kSincSteps; ++r)
      for (int k = 0; k < 2 * kSincLobes; ++k)
        sinc_[std::size_t(r) * 2 * kSincLobes + std::size_t(k)] =
            float(lanczos(double(k - kSincLobes + 1) - double(r) / kSincSteps));
  }
}

// Gives one second-order section with its edge at hz. The numerator sums to zero for the
// high-pass, which blocks a constant level, and matches the denominator's sum for the low-pass,
// which passes it at unity.
JackLoopClient::Biquad JackLoopClient::butterworth(double hz, double rate,
                                                   bool highPass) {
  const double w = 2.0 * std::numbers::pi * hz / rate;
  const double alpha = std::sin(w) / std::numbers::sqrt2;
  const double c = std::cos(w), a0 = 1.0 + alpha;
  const double b0 = (highPass ? 1.0 + c : 1.0 - c) / 2.0;
  Biquad q;
  q.b0 = q.b2 = b0 / a0;
  q.b1 = (highPass ? -(1.0 + c) : 1.0 - c) / a0;
  q.a1 = -2.0 * c / a0;
  q.a2 = (1.0 - alpha) / a0;
  return q;
}

double JackLoopClient::Biquad::run(double x) {
  const double y = b0 * x + z1;
  // z1 must take the old z2 before the next line replaces it.
  z1 = b1 * x - a1 * y + z2;
  z2 = b2 * x - a2 * y;
  return y;
}

// Sums 32 input frames around the position, each weighted by a tap blended from two neighbouring
// table rows. For frame 99.75, whole is 99 and row is 768; tap 15 weighs frame 99 and tap 16 frame
// 100.
double JackLoopClient::at(double frame, int channel) const {
  const std::vector<float> &history = history_[channel];
  const double whole = std::floor(frame);
  const double row = (frame - whole) * kSincSteps;
  const auto low = std::size_t(row);
  const double blend = row - double(low);
  const float *a = &sinc_[low * 2 * kSincLobes];
  const float *b = a + 2 * kSincLobes;
  double sum = 0;
  for (int k = 0; k < 2 * kSincLobes; ++k) {
    const auto source = std::int64_t(whole) + k - kSincLobes + 1;
    // Frames before the start, not yet received or already overwritten in the ring count as
    // silence.
    if (source < 0 || source >= inFrames_ ||
        inFrames_ - source > std::int64_t(history.size()))
      continue;
    const double tap = a[k] + blend * (b[k] - a[k]);
    sum += tap * history[std::size_t(source) % history.size()];
  }
  return sum;
}

// processCycle uses this class's rings and tables, so the client is deactivated here, while they
// still exist.
JackLoopClient::~JackLoopClient() { deactivate(); }

// Channel 1 has a port only when the shape has two channels.
std::string JackLoopClient::input(int channel) const {
  return jack_port_name(channel == 0 ? in_ : in2_);
}
std::string JackLoopClient::output(int channel) const {
  return jack_port_name(channel == 0 ? out_ : out2_);
}

// Wires the first channel only. The output is not tried if the input never connects, and an input
// already connected stays so if the output fails.
bool JackLoopClient::wireBetween(const std::string &source,
                                 const std::string &destination) {
  return eventually([&] { return connect(source, input()); }) &&
         eventually([&] { return connect(output(), destination); });
}

void JackLoopClient::setLatencies(jack_latency_callback_mode_t mode,
                                  void *self) {
  auto &loop = *static_cast<JackLoopClient *>(self);
  // Capture latency belongs to the port sound leaves the loop by, playback
  // latency to the one it enters by.
  jack_latency_range_t range{};
  // Minimum and maximum are equal because the loop offers a single path of fixed latency.
  if (mode == JackCaptureLatency) {
    range.min = range.max = loop.shape_.captureLatency;
    jack_port_set_latency_range(loop.out_, mode, &range);
    if (loop.out2_) jack_port_set_latency_range(loop.out2_, mode, &range);
  } else {
    range.min = range.max = loop.shape_.playbackLatency;
    jack_port_set_latency_range(loop.in_, mode, &range);
    if (loop.in2_) jack_port_set_latency_range(loop.in2_, mode, &range);
  }
}

// With a delay of 37 and the first sound at input frame 1000, output frame 1037 has sinceSound 0
// and plays frame 1000. A span dropping 5 frames at 10 makes output frame 1047 play 1015 instead
// of 1010, and the shift stays for all later frames.
float JackLoopClient::take(std::int64_t outputFrame, int channel) {
  const std::vector<float> &history = history_[channel];
  // Output frame n plays what came in `delay` frames before, shifted by the
  // spans already passed.
  std::int64_t source = outputFrame - std::int64_t(shape_.delayFrames);
  float click = 0;
  double stretch = 0;  // frames the drift has added to the delay
  if (firstSound_ >= 0) {
    const std::int64_t sinceSound =
        outputFrame - firstSound_ - std::int64_t(shape_.delayFrames);
    // At 100 ppm, 48,000 frames after the first sound add 4.8 frames to the delay.
    if (sinceSound > 0) stretch = shape_.driftPpm * 1e-6 * double(sinceSound);
    for (const LoopSpan &span : shape_.spans) {
      if (sinceSound < span.frame) continue;
      switch (span.kind) {
        case SpanKind::dropped:
          source += span.frames;
          break;
        case SpanKind::repeated:
          source -= span.frames;
          break;
        case SpanKind::zeroed:
          // The silence still passes through the filters in processCycle, so their tails can sound
          // into the span.
          if (sinceSound < span.frame + span.frames) return 0.0f;
          break;
        case SpanKind::clicked:
          if (sinceSound == span.frame) click += span.level;
          break;
      }
    }
  }
  if (!sinc_.empty())
    return float(at(double(source) - stretch, channel)) + click;
  // A click is still heard where the ring holds nothing to play.
  if (source < 0 || source >= inFrames_ ||
      inFrames_ - source > std::int64_t(history.size()))
    return click;
  return history[std::size_t(source) % history.size()] + click;
}

float JackLoopClient::noise() {
  if (shape_.noiseRms <= 0) return 0.0f;
  // Gaussian, as an analog stage's noise, tails and all (Box-Muller on two
  // xorshift draws).
  const auto uniform = [this] {
    // Xorshift never reaches zero from a nonzero seed, and the added 1.0 keeps the logarithm below
    // finite in any case.
    noiseState_ ^= noiseState_ << 13;
    noiseState_ ^= noiseState_ >> 17;
    noiseState_ ^= noiseState_ << 5;
    return (double(noiseState_) + 1.0) / 4294967297.0;  // (0, 1)
  };
  const double radius = std::sqrt(-2.0 * std::log(uniform()));
  return float(shape_.noiseRms * radius *
               std::cos(2.0 * std::numbers::pi * uniform()));
}

void JackLoopClient::processCycle(jack_nframes_t frames) {
  const int channels = in2_ ? 2 : 1;
  const float *in[2] = {
      static_cast<const float *>(jack_port_get_buffer(in_, frames)),
      in2_ ? static_cast<const float *>(jack_port_get_buffer(in2_, frames))
           : nullptr};
  float *out[2] = {
      static_cast<float *>(jack_port_get_buffer(out_, frames)),
      out2_ ? static_cast<float *>(jack_port_get_buffer(out2_, frames))
            : nullptr};
  // The whole cycle is stored before any output is made, so even a delay of 0 finds its frame in
  // the ring.
  for (jack_nframes_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      // Sound on either channel starts the one count that spans and drift use for both.
      if (firstSound_ < 0 && in[c][i] != 0.0f) {
        firstSound_ = inFrames_;
        heard_.store(true, std::memory_order_relaxed);
      }
      history_[c][std::size_t(inFrames_) % history_[c].size()] = in[c][i];
    }
    ++inFrames_;
  }
  for (jack_nframes_t i = 0; i < frames; ++i, ++outFrames_) {
    double y[2] = {0, 0};
    for (int c = 0; c < channels; ++c) {
      double x = take(outFrames_, c);
      if (lowPassCoefficient_ > 0) {
        lowPassed_[c] += lowPassCoefficient_ * (x - lowPassed_[c]);
        x = lowPassed_[c];
      }
      for (Biquad &section : band_[c]) x = section.run(x);
      x *= shape_.gain;
      y[c] = x + shape_.square * x * x + shape_.cube * x * x * x;
    }
    if (channels > 1 && shape_.crosstalkGain != 0) {
      // Both values are kept first, so that the second channel receives the first one's signal
      // without its own mixed back in.
      const double a = y[0], b = y[1];
      y[0] = a + shape_.crosstalkGain * b;
      y[1] = b + shape_.crosstalkGain * a;
    }
    for (int c = 0; c < channels; ++c) {
      if (shape_.clip > 0) y[c] = std::clamp(y[c], -shape_.clip, shape_.clip);
      // Noise is drawn separately for each channel and added after the clip, so the clip does not
      // flatten its peaks.
      out[c][i] = float(y[c]) + noise();
    }
  }
}

}  // namespace quorvel::testing
