#include "Fft.h"

// Kiss FFT (BSD-licensed, header-only template): a well-kept transform that
// builds wherever the project does, cross builds included, under a licence
// that sits with the project's own.
#include <kissfft/kissfft.hh>

namespace quorvel::measure::quality {

std::vector<std::complex<double>> realSpectrum(
    const std::vector<double> &signal) {
  const std::size_t n = signal.size();
  if (n == 0) return {};
  std::vector<std::complex<double>> in(signal.begin(), signal.end());
  std::vector<std::complex<double>> out(n);
  const kissfft<double> fft(n, false);
  fft.transform(in.data(), out.data());
  out.resize(n / 2 + 1);
  return out;
}

std::vector<double> realSignal(const std::vector<std::complex<double>> &bins,
                               std::size_t n) {
  if (n == 0) return {};
  std::vector<std::complex<double>> in(n), out(n);
  for (std::size_t k = 0; k < bins.size() && k <= n / 2; ++k) {
    in[k] = bins[k];
    if (k > 0 && n - k != k) in[n - k] = std::conj(bins[k]);
  }
  const kissfft<double> fft(n, true);
  fft.transform(in.data(), out.data());
  std::vector<double> signal(n);
  for (std::size_t t = 0; t < n; ++t) signal[t] = out[t].real() / double(n);
  return signal;
}

}  // namespace quorvel::measure::quality
