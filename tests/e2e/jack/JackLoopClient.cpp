#include "JackLoopClient.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvel::testing {

namespace {

// Room for the longest delay plus the spans that look back or ahead.
constexpr std::size_t kHistoryFrames = 1 << 18;

}  // namespace

JackLoopClient::JackLoopClient(const std::string &name, LoopShape shape)
    : TestClient(name), shape_(std::move(shape)) {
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
    jack_set_latency_callback(handle(), setLatencies, this);
    if (shape_.lowPassHz > 0)
      lowPassCoefficient_ =
          1.0 - std::exp(-2.0 * std::numbers::pi * shape_.lowPassHz /
                         double(jack_get_sample_rate(handle())));
  }
}

JackLoopClient::~JackLoopClient() { deactivate(); }

std::string JackLoopClient::input(int channel) const {
  return jack_port_name(channel == 0 ? in_ : in2_);
}
std::string JackLoopClient::output(int channel) const {
  return jack_port_name(channel == 0 ? out_ : out2_);
}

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

float JackLoopClient::take(std::int64_t outputFrame, int channel) {
  const std::vector<float> &history = history_[channel];
  // Output frame n plays what came in `delay` frames before, shifted by the
  // spans already passed.
  std::int64_t source = outputFrame - std::int64_t(shape_.delayFrames);
  float click = 0;
  if (firstSound_ >= 0) {
    const std::int64_t sinceSound =
        outputFrame - firstSound_ - std::int64_t(shape_.delayFrames);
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
          if (sinceSound < span.frame + span.frames) return 0.0f;
          break;
        case SpanKind::clicked:
          if (sinceSound == span.frame) click += span.level;
          break;
      }
    }
  }
  if (source < 0 || source >= inFrames_ ||
      inFrames_ - source > std::int64_t(history.size()))
    return click;
  return history[std::size_t(source) % history.size()] + click;
}

float JackLoopClient::noise() {
  if (shape_.noiseRms <= 0) return 0.0f;
  noiseState_ ^= noiseState_ << 13;
  noiseState_ ^= noiseState_ >> 17;
  noiseState_ ^= noiseState_ << 5;
  // Uniform in [-1, 1), whose RMS is 1/sqrt(3).
  const double uniform = double(noiseState_) / 2147483648.0 - 1.0;
  return float(uniform * std::sqrt(3.0) * shape_.noiseRms);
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
  for (jack_nframes_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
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
      x *= shape_.gain;
      y[c] = x + shape_.square * x * x + shape_.cube * x * x * x;
    }
    if (channels > 1 && shape_.crosstalkGain != 0) {
      const double a = y[0], b = y[1];
      y[0] = a + shape_.crosstalkGain * b;
      y[1] = b + shape_.crosstalkGain * a;
    }
    for (int c = 0; c < channels; ++c) out[c][i] = float(y[c]) + noise();
  }
}

}  // namespace quorvel::testing
