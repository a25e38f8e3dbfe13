#include "SampleConverters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Realtime.h"

namespace quorvel::bassasio {
namespace {

// Full scale 1.0 maps to the largest positive value; beyond it clips.
template <int Bits>
int32_t toInteger(float value) noexcept {
  constexpr double full = double(int64_t(1) << (Bits - 1));
  const double scaled = std::clamp(double(value) * full, -full, full - 1.0);
  return int32_t(std::lrint(std::isnan(scaled) ? 0.0 : scaled));
}

template <int Bits>
float fromInteger(int32_t value) noexcept {
  constexpr double full = double(int64_t(1) << (Bits - 1));
  return float(double(value) / full);
}

// How one sample sits in memory, read and written bytewise where its width
// is not a native type.
struct Float32 {
  static constexpr std::size_t bytes = 4;
  static void put(float v, unsigned char *p) noexcept { std::memcpy(p, &v, 4); }
  static float get(const unsigned char *p) noexcept {
    float v;
    std::memcpy(&v, p, 4);
    return v;
  }
};

struct S32 {
  static constexpr std::size_t bytes = 4;
  static void put(float v, unsigned char *p) noexcept {
    const int32_t s = toInteger<32>(v);
    std::memcpy(p, &s, 4);
  }
  static float get(const unsigned char *p) noexcept {
    int32_t s;
    std::memcpy(&s, p, 4);
    return fromInteger<32>(s);
  }
};

struct S16 {
  static constexpr std::size_t bytes = 2;
  static void put(float v, unsigned char *p) noexcept {
    const int16_t s = int16_t(toInteger<16>(v));
    std::memcpy(p, &s, 2);
  }
  static float get(const unsigned char *p) noexcept {
    int16_t s;
    std::memcpy(&s, p, 2);
    return fromInteger<16>(s);
  }
};

struct S24In32 {
  static constexpr std::size_t bytes = 4;
  static void put(float v, unsigned char *p) noexcept {
    const int32_t s = toInteger<24>(v);  // sign-extended into the top byte
    std::memcpy(p, &s, 4);
  }
  static float get(const unsigned char *p) noexcept {
    uint32_t u;
    std::memcpy(&u, p, 4);
    // The top byte is padding: sign-extend from bit 23 whatever it holds.
    const int32_t s = int32_t((u & 0xffffffu) ^ 0x800000u) - 0x800000;
    return fromInteger<24>(s);
  }
};

struct S24Packed {
  static constexpr std::size_t bytes = 3;
  static void put(float v, unsigned char *p) noexcept {
    const uint32_t u = uint32_t(toInteger<24>(v));
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
  }
  static float get(const unsigned char *p) noexcept {
    const uint32_t u =
        uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    return fromInteger<24>(int32_t(u ^ 0x800000u) - 0x800000);
  }
};

template <typename Layout>
void fromFloat(const float *source, void *destination, std::size_t stride,
               std::size_t frames) noexcept QUORVEL_NONBLOCKING {
  auto *out = static_cast<unsigned char *>(destination);
  const std::size_t step = stride * Layout::bytes;
  for (std::size_t f = 0; f < frames; ++f)
    Layout::put(source[f], out + f * step);
}

template <typename Layout>
void toFloat(const void *source, std::size_t stride, float *destination,
             std::size_t frames) noexcept QUORVEL_NONBLOCKING {
  const auto *in = static_cast<const unsigned char *>(source);
  const std::size_t step = stride * Layout::bytes;
  for (std::size_t f = 0; f < frames; ++f)
    destination[f] = Layout::get(in + f * step);
}

template <typename Layout>
constexpr SampleConverter converter() {
  return {Layout::bytes, &fromFloat<Layout>, &toFloat<Layout>};
}

}  // namespace

const char *hardwareFormatName(HardwareFormat format) noexcept {
  switch (format) {
    case HardwareFormat::float32:
      return "FLOAT_LE";
    case HardwareFormat::s32:
      return "S32_LE";
    case HardwareFormat::s24in32:
      return "S24_LE";
    case HardwareFormat::s24packed:
      return "S24_3LE";
    case HardwareFormat::s16:
      return "S16_LE";
  }
  return "";
}

SampleConverter converterFor(HardwareFormat format) noexcept {
  switch (format) {
    case HardwareFormat::float32:
      return converter<Float32>();
    case HardwareFormat::s32:
      return converter<S32>();
    case HardwareFormat::s24in32:
      return converter<S24In32>();
    case HardwareFormat::s24packed:
      return converter<S24Packed>();
    case HardwareFormat::s16:
      break;
  }
  return converter<S16>();
}

}  // namespace quorvel::bassasio
