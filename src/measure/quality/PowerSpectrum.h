// A signal's power spectrum through the seven-term Blackman-Harris window,
// scaled so that bins add up to the signal's mean square: a sine of peak A
// sums to A^2 / 2 over its main lobe, white noise of RMS s to s^2 over the
// band. Band sums, optionally A-weighted, give the noise figures. Averaged
// over overlapping segments (Welch's method): one window over the whole
// signal would weigh its middle only, and the noise figures would spread
// twice as far from run to run.
#pragma once

#include <cstddef>
#include <vector>

namespace quorvel::measure::quality {

struct PowerSpectrum {
  double sampleRate = 0;
  double binHz = 0;
  std::vector<double> power;  // one-sided, bins 0 .. n/2

  double hzOf(std::size_t bin) const { return binHz * double(bin); }
};

// Segments of an eighth of the signal, each a quarter of one after the
// last; a signal shorter than 1024 samples is one segment.
PowerSpectrum powerSpectrum(const std::vector<double> &signal,
                            double sampleRate);

enum class Weighting { none, a };

// The mean square of the bins from `lowHz` to `highHz`, weighted.
double bandPower(const PowerSpectrum &spectrum, double lowHz, double highHz,
                 Weighting weighting = Weighting::none);

// The band every figure is taken over: 20 Hz to 20 kHz (or to just below
// half the rate, where that is lower).
inline constexpr double kBandLowHz = 20.0;
inline constexpr double kBandHighHz = 20000.0;

// dB relative to a full-scale sine's mean square (0.5): dB FS.
double dbfsOfPower(double meanSquare);
// dB of an amplitude ratio; of a power ratio.
double dbOfRatio(double ratio);
double dbOfPowerRatio(double ratio);

}  // namespace quorvel::measure::quality

namespace quorvel::measure::quality {

// The spectrum as a plot or a table shows it: each bin's amplitude in
// dB FS through the same window, scaled so that a sine's peak bin on an
// exact bin reads its level.
struct SpectrumLine {
  double hz = 0;
  double dbfs = 0;
};
std::vector<SpectrumLine> amplitudeSpectrum(const std::vector<double> &signal,
                                            double sampleRate);

}  // namespace quorvel::measure::quality
