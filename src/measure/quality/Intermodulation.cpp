/*
 * Reads intermodulation products as single tones at computed frequencies rather than searching a
 * spectrum. The two analyses differ in their product list and reference level; both pass these,
 * with one window made for the signal's length, to a shared helper that takes the root of the
 * summed squares over the reference.
 */
#include "Intermodulation.h"

#include <cmath>

#include "ToneEstimate.h"
#include "Window.h"

namespace quorvel::measure::quality {

namespace {

// The RSS of the tones at `products` relative to `reference`.
ImdFigure productsOver(const std::vector<double> &signal, double sampleRate,
                       const std::vector<double> &window,
                       std::vector<double> products, double reference) {
  ImdFigure figure;
  figure.productHz = std::move(products);
  // The product frequencies are already stored, so a missing reference still reports where the
  // products lie, with ratio 0.
  if (!(reference > 0)) return figure;
  double sum = 0;
  for (double hz : figure.productHz) {
    const double a = std::abs(toneAt(signal, window, hz, sampleRate));
    sum += a * a;
  }
  figure.ratio = std::sqrt(sum) / reference;
  return figure;
}

}  // namespace

ImdFigure analyseSmpte(const std::vector<double> &signal, double sampleRate,
                       const TwoTones &tones) {
  const auto window = makeWindow(WindowKind::blackmanHarris7, signal.size());
  const double f1 = tones.lowHz, f2 = tones.highHz;
  const double reference = std::abs(toneAt(signal, window, f2, sampleRate));
  return productsOver(signal, sampleRate, window,
                      {f2 - 2 * f1, f2 - f1, f2 + f1, f2 + 2 * f1}, reference);
}

ImdFigure analyseCcif(const std::vector<double> &signal, double sampleRate,
                      const TwoTones &tones) {
  const auto window = makeWindow(WindowKind::blackmanHarris7, signal.size());
  const double f1 = tones.lowHz, f2 = tones.highHz;
  const double reference = std::abs(toneAt(signal, window, f1, sampleRate)) +
                           std::abs(toneAt(signal, window, f2, sampleRate));
  std::vector<double> products{f2 - f1, 2 * f1 - f2};
  // Of the CCIF products this is the one above both tones, so it may not fit below half the rate:
  // 21 kHz does at 44.1 kHz, where the limit is 22.05 kHz.
  if (2 * f2 - f1 < sampleRate / 2) products.push_back(2 * f2 - f1);
  return productsOver(signal, sampleRate, window, std::move(products),
                      reference);
}

}  // namespace quorvel::measure::quality
