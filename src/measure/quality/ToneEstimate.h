// A tone's amplitude and phase at a known frequency, from a stretch of
// signal: the window-weighted Fourier sum at exactly that frequency (no bin
// grid), and a least-squares sine fit that removes a tone and the DC
// offset from a signal.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace quorvel::measure::quality {

// The tone at `hz` as a phasor: its magnitude is the tone's peak amplitude,
// its argument the phase of its cosine at the stretch's first sample.
// `window` is as long as `signal`; a neighbour further off than the
// window's main lobe leaks into it only as far as its side lobes reach.
std::complex<double> toneAt(const std::vector<double> &signal,
                            const std::vector<double> &window, double hz,
                            double sampleRate);

struct SineFit {
  double dc = 0;
  double amplitude = 0;          // peak
  double phase = 0;              // of its cosine at the first sample, radians
  std::vector<double> residual;  // the signal less the tone and the DC
};

// DC plus a sine at `hz`, fitted by least squares over the whole signal.
SineFit fitSine(const std::vector<double> &signal, double hz,
                double sampleRate);

// The phase of a tone at `hz` at sample t, in cycles [0, 1): reduced to
// one cycle before any trigonometry, so a long stretch keeps full
// precision.
double cyclesAt(double hz, std::size_t t, double sampleRate);

}  // namespace quorvel::measure::quality
