// The discrete Fourier transform of a real signal, in double precision:
// single precision floors a spectrum near -138 dB, above what a good loop
// reaches. Any length (mixed radix), so a period of a whole number of
// seconds transforms as it stands.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace quorvel::measure::quality {

// Bins 0 .. n/2 of the transform of `signal` (n samples), unscaled:
// X[k] = sum x[t] e^(-2 pi i k t / n).
std::vector<std::complex<double>> realSpectrum(
    const std::vector<double> &signal);

// The real signal of n samples whose bins 0 .. n/2 are `bins` (as
// realSpectrum gives them), so realSignal(realSpectrum(x), n) is x.
std::vector<double> realSignal(const std::vector<std::complex<double>> &bins,
                               std::size_t n);

}  // namespace quorvel::measure::quality
