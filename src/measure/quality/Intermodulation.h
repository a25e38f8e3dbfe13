// Intermodulation distortion from two tones played together.
// SMPTE (also DIN): 60 Hz and 7 kHz at 4:1; the RMS sum of the sidebands
// f2 +- f1 and f2 +- 2 f1, relative to f2.
// CCIF (difference frequency): 19 and 20 kHz at 1:1; the RMS sum of the
// second-order product f2 - f1 and the third-order ones 2 f1 - f2 and
// 2 f2 - f1, relative to the sum of the two tones' amplitudes (the peak of
// the pair).
#pragma once

#include <vector>

namespace quorvel::measure::quality {

struct TwoTones {
  double lowHz = 0;
  double highHz = 0;
  double lowShare = 0;  // of the pair's peak amplitude
  double highShare = 0;
};

inline constexpr TwoTones kSmpte{60.0, 7000.0, 0.8, 0.2};
inline constexpr TwoTones kCcif{19000.0, 20000.0, 0.5, 0.5};

struct ImdFigure {
  double ratio = 0;
  std::vector<double> productHz;  // where the products were read
};

ImdFigure analyseSmpte(const std::vector<double> &signal, double sampleRate,
                       const TwoTones &tones = kSmpte);
ImdFigure analyseCcif(const std::vector<double> &signal, double sampleRate,
                      const TwoTones &tones = kCcif);

}  // namespace quorvel::measure::quality
