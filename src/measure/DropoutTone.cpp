/*
 * Makes the multi-tone signal of the dropout check and picks main periods that suit it. A main
 * period must pass the validity check before the one-cycle sine and cosine tables are built from
 * it. The generator then walks those tables with one step counter per tone, kept between calls, so
 * consecutive buffers join without a phase jump.
 */
#include "DropoutTone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvel::measure {

namespace {

bool isPrime(std::uint32_t n) {
  if (n < 2) return false;
  for (std::uint32_t d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

double amplitude(int tone) {
  return tone == 0 ? kDropoutAmplitude : kDropoutWeakAmplitude;
}

std::uint32_t periodOf(std::uint32_t main, int tone) {
  return tone == 0 ? main : kDropoutWeakPeriods[std::size_t(tone - 1)];
}

}  // namespace

std::uint32_t dropoutPeriodFrames(int channel) {
  // Channel 0 starts at 600 and ends at the prime 601; channel 13 starts at 300 and ends at 307.
  auto period = std::uint32_t(std::lround(600.0 * std::exp2(-channel / 13.0)));
  period = std::max(period, kMinimumDropoutPeriod);
  while (!isPrime(period)) ++period;
  return period;
}

std::uint32_t dropoutPeriodForHz(double sampleRate, double hz) {
  // The negated comparisons also turn away NaN.
  if (!(sampleRate > 0) || !(hz > 0) || !std::isfinite(sampleRate / hz))
    return 0;
  const double wanted = std::clamp(sampleRate / hz, 1.0, 1e8);
  const auto below = std::uint32_t(std::floor(wanted));
  // Widens by one frame each way, so the first valid candidate is the nearest. For 48 frames, 48
  // and 49 fail (multiples of 3 and 7), then 47 is taken.
  for (std::uint32_t step = 0;; ++step) {
    // Nearer first: the one below, then the one above.
    const std::uint32_t candidates[] = {below - std::min(below, step),
                                        below + 1 + step};
    const double offs[] = {wanted - candidates[0], candidates[1] - wanted};
    const int nearer = offs[0] <= offs[1] ? 0 : 1;
    for (int i : {nearer, 1 - nearer})
      if (validDropoutPeriod(candidates[i])) return candidates[i];
  }
}

bool validDropoutPeriod(std::uint32_t periodFrames) {
  if (periodFrames < kMinimumDropoutPeriod) return false;
  // The weak periods are primes, so not being a multiple of them means sharing no factor; the main
  // period itself need not be prime.
  for (std::uint32_t weak : kDropoutWeakPeriods)
    if (periodFrames % weak == 0) return false;
  return true;
}

std::int64_t dropoutShiftRange(std::uint32_t periodFrames) {
  std::int64_t whole = periodFrames;
  for (std::uint32_t weak : kDropoutWeakPeriods) whole *= weak;
  // For 601 frames: 601 * 105 = 63105, giving 31552 either way.
  return (whole - 1) / 2;
}

bool DropoutCycle::prepare(std::uint32_t periodFrames) {
  // A refused period leaves earlier tables as they were.
  if (!validDropoutPeriod(periodFrames)) return false;
  for (int t = 0; t < kDropoutTones; ++t) {
    const std::uint32_t period = periodOf(periodFrames, t);
    periods_[t] = period;
    sine_[t].resize(period);
    cosine_[t].resize(period);
    for (std::uint32_t i = 0; i < period; ++i) {
      const double angle = 2.0 * std::numbers::pi * i / period;
      sine_[t][i] = float(std::sin(angle));
      cosine_[t][i] = float(std::cos(angle));
    }
  }
  return true;
}

bool DropoutTone::prepare(std::uint32_t periodFrames) {
  steps_ = {};
  return cycle_.prepare(periodFrames);
}

void DropoutTone::generate(float* out, std::size_t frames) QUORVEL_NONBLOCKING {
  if (cycle_.period(0) == 0) {  // not prepared: silence
    for (std::size_t i = 0; i < frames; ++i) out[i] = 0.0f;
    return;
  }
  for (std::size_t i = 0; i < frames; ++i) {
    double value = 0;
    for (int t = 0; t < kDropoutTones; ++t) {
      value += amplitude(t) * cycle_.sine(t, steps_[t]);
      // Wrapping at the period keeps the step a valid table index however long the stream runs.
      if (++steps_[t] == cycle_.period(t)) steps_[t] = 0;
    }
    out[i] = float(value);
  }
}

double DropoutTone::valueAt(std::uint32_t periodFrames, double frame) {
  double value = 0;
  for (int t = 0; t < kDropoutTones; ++t)
    value += amplitude(t) * std::sin(2.0 * std::numbers::pi * frame /
                                     double(periodOf(periodFrames, t)));
  return value;
}

}  // namespace quorvel::measure
