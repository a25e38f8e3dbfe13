// Data windows for spectra and tone estimates. The seven-term
// Blackman-Harris is the one the figures use: its side lobes lie below
// -170 dB, so a full-scale fundamental leaks nothing measurable onto its
// harmonics or into a residual; a Hann window would floor THD+N near
// -75 dB and a four-term Blackman-Harris near -101 dB. The others are here
// for comparison.
#pragma once

#include <cstddef>
#include <vector>

namespace quorvel::measure::quality {

enum class WindowKind { rectangular, hann, blackmanHarris4, blackmanHarris7 };

// The periodic (DFT-even) form, n samples.
std::vector<double> makeWindow(WindowKind kind, std::size_t n);

// How many bins either side of a tone its main lobe covers.
int mainLobeHalfWidth(WindowKind kind);

}  // namespace quorvel::measure::quality
