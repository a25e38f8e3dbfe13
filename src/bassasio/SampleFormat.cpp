#include "SampleFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace asio {
namespace {

template <typename Sample>
struct IntegerScale;
template <>
struct IntegerScale<int16_t> {
  static constexpr double full = 32768.0;
};
template <>
struct IntegerScale<int32_t> {
  static constexpr double full = 2147483648.0;
};

// Full scale 1.0 maps to the largest positive integer; beyond it clips.
template <typename Sample>
Sample toInteger(float value) noexcept {
  constexpr double full = IntegerScale<Sample>::full;
  const double scaled = std::clamp(double(value) * full, -full, full - 1.0);
  return Sample(std::lrint(std::isnan(scaled) ? 0.0 : scaled));
}

template <typename Sample>
void encodeSamples(const float *source, void *destination, size_t stride,
                   size_t frames) noexcept {
  auto *out = static_cast<Sample *>(destination);
  for (size_t f = 0; f < frames; ++f) {
    if constexpr (std::is_same_v<Sample, float>)
      out[f * stride] = source[f];
    else
      out[f * stride] = toInteger<Sample>(source[f]);
  }
}

template <typename Sample>
void decodeSamples(const void *source, size_t stride, float *destination,
                   size_t frames) noexcept {
  const auto *in = static_cast<const Sample *>(source);
  for (size_t f = 0; f < frames; ++f) {
    if constexpr (std::is_same_v<Sample, float>)
      destination[f] = in[f * stride];
    else
      destination[f] =
          float(double(in[f * stride]) / IntegerScale<Sample>::full);
  }
}

template <typename Sample>
constexpr SampleCodec codec() {
  return {sizeof(Sample), &encodeSamples<Sample>, &decodeSamples<Sample>};
}

}  // namespace

std::optional<SampleCodec> codecFor(DWORD format) noexcept {
  switch (format) {
    case BASS_ASIO_FORMAT_FLOAT:
      return codec<float>();
    case BASS_ASIO_FORMAT_16BIT:
      return codec<int16_t>();
    case BASS_ASIO_FORMAT_32BIT:
      return codec<int32_t>();
    default:
      return std::nullopt;
  }
}

}  // namespace asio
