/*
 * Converts float samples to and from the raw bytes of one channel, through a pair of functions
 * chosen per sample format. A layout type supplies put and get for a single sample, fromFloat and
 * toFloat loop over the frames with it, and converter packs their addresses with the sample size.
 * Requests by HardwareFormat are restated as a SampleLayout, which is checked and then mapped to a
 * template instantiation. The format is thus settled at lookup, and the conversion loops contain
 * no format test.
 */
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
  // Shifted in 64 bits because at 32 bits the result is 2147483648, one more than int32_t holds.
  constexpr double full = double(int64_t(1) << (Bits - 1));
  // The upper limit is one step below full scale: at 16 bits 1.0 becomes 32768 and clips to 32767,
  // while -1.0 gives -32768. Double holds 2147483647 exactly, which float cannot. NaN passes
  // through clamp unchanged and is replaced before rounding.
  const double scaled = std::clamp(double(value) * full, -full, full - 1.0);
  return int32_t(std::lrint(std::isnan(scaled) ? 0.0 : scaled));
}

template <int Bits>
float fromInteger(int32_t value) noexcept {
  constexpr double full = double(int64_t(1) << (Bits - 1));
  return float(double(value) / full);
}

// A sample's bytes as a whole number, in the layout's byte order.
template <std::size_t Bytes, bool Big>
uint64_t load(const unsigned char *p) noexcept {
  uint64_t u = 0;
  // Counts from the least significant byte up, so neither the machine's byte order nor alignment
  // matters: big-endian 12 34 yields 34 first, then 12 shifted by 8, together 0x1234.
  for (std::size_t i = 0; i < Bytes; ++i)
    u |= uint64_t(p[Big ? Bytes - 1 - i : i]) << (8 * i);
  return u;
}

template <std::size_t Bytes, bool Big>
void store(uint64_t u, unsigned char *p) noexcept {
  for (std::size_t i = 0; i < Bytes; ++i)
    p[Big ? Bytes - 1 - i : i] = uint8_t(u >> (8 * i));
}

// `Bits` significant bits, right-aligned in `Bytes` bytes. Written
// sign-extended over the whole container; read from the low `Bits` bits
// only, whatever the padding above them holds.
template <int Bits, std::size_t Bytes, bool Big>
struct Integer {
  static constexpr std::size_t bytes = Bytes;
  static void put(float v, unsigned char *p) noexcept {
    store<Bytes, Big>(uint64_t(int64_t(toInteger<Bits>(v))), p);
  }
  static float get(const unsigned char *p) noexcept {
    constexpr uint64_t mask = (uint64_t(1) << Bits) - 1;
    constexpr int64_t sign = int64_t(1) << (Bits - 1);
    // Flipping the sign bit and then subtracting it extends the sign: at 24 bits 0xFFFFFF becomes
    // 0x7FFFFF, less 0x800000 is -1, while 1 comes back as 1.
    const int64_t s =
        int64_t((load<Bytes, Big>(p) & mask) ^ uint64_t(sign)) - sign;
    return fromInteger<Bits>(int32_t(s));
  }
};

template <bool Big>
struct Float32 {
  static constexpr std::size_t bytes = 4;
  // The bits go out unscaled; the limits in toInteger belong to the integer layouts.
  static void put(float v, unsigned char *p) noexcept {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    store<4, Big>(u, p);
  }
  static float get(const unsigned char *p) noexcept {
    const auto u = uint32_t(load<4, Big>(p));
    float v;
    std::memcpy(&v, &u, 4);
    return v;
  }
};

template <bool Big>
struct Float64 {
  static constexpr std::size_t bytes = 8;
  static void put(float v, unsigned char *p) noexcept {
    const double d = v;
    uint64_t u;
    std::memcpy(&u, &d, 8);
    store<8, Big>(u, p);
  }
  static float get(const unsigned char *p) noexcept {
    const uint64_t u = load<8, Big>(p);
    double d;
    std::memcpy(&d, &u, 8);
    return float(d);
  }
};

template <typename Layout>
void fromFloat(const float *source, void *destination, std::size_t stride,
               std::size_t frames) noexcept QUORVEL_NONBLOCKING {
  auto *out = static_cast<unsigned char *>(destination);
  // The stride counts samples, not bytes: packed 24-bit stereo steps 2 * 3 = 6 bytes. The caller
  // passes the address of the channel's own first slot.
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
      return converterFor(SampleLayout{true, 4});
    case HardwareFormat::s32:
      return converterFor(SampleLayout{false, 4, 32});
    case HardwareFormat::s24in32:
      return converterFor(SampleLayout{false, 4, 24});
    case HardwareFormat::s24packed:
      return converterFor(SampleLayout{false, 3, 24});
    // Shares the return below, so a value outside the enumerators also gets the 16-bit converter.
    case HardwareFormat::s16:
      break;
  }
  return converterFor(SampleLayout{false, 2, 16});
}

namespace {

// Expects a layout that isKnownLayout accepted. A bit count added there needs a case here too, or
// it ends in the 32-bit default.
template <bool Big>
SampleConverter converterIn(const SampleLayout &l) noexcept {
  if (l.floating)
    return l.bytes == 8 ? converter<Float64<Big>>() : converter<Float32<Big>>();
  if (l.bytes == 2) return converter<Integer<16, 2, Big>>();
  if (l.bytes == 3) return converter<Integer<24, 3, Big>>();
  switch (l.bits) {
    case 16:
      return converter<Integer<16, 4, Big>>();
    case 18:
      return converter<Integer<18, 4, Big>>();
    case 20:
      return converter<Integer<20, 4, Big>>();
    case 24:
      return converter<Integer<24, 4, Big>>();
    default:
      return converter<Integer<32, 4, Big>>();
  }
}

}  // namespace

bool isKnownLayout(const SampleLayout &l) noexcept {
  if (l.floating) return l.bytes == 4 || l.bytes == 8;
  if (l.bytes == 2) return l.bits == 16;
  if (l.bytes == 3) return l.bits == 24;
  if (l.bytes == 4)
    return l.bits == 16 || l.bits == 18 || l.bits == 20 || l.bits == 24 ||
           l.bits == 32;
  return false;
}

SampleConverter converterFor(const SampleLayout &layout) noexcept {
  // Null function pointers mark an unknown layout, so a caller must test for it before converting.
  if (!isKnownLayout(layout)) return {0, nullptr, nullptr};
  return layout.order == ByteOrder::big ? converterIn<true>(layout)
                                        : converterIn<false>(layout);
}

}  // namespace quorvel::bassasio
