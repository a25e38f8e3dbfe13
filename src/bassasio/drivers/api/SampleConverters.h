// Strided conversion between the host's float samples and the sample
// formats sound hardware takes. A driver picks its converter once, when it
// opens the device, and calls it through a pointer for each cycle.
#pragma once

#include <cstddef>

namespace quorvel::bassasio {

// Little-endian hardware sample formats.
enum class HardwareFormat {
  float32,    // FLOAT_LE
  s32,        // S32_LE
  s24in32,    // S24_LE: 24 bits in the low bytes of 32
  s24packed,  // S24_3LE: 24 bits in 3 bytes
  s16,        // S16_LE
};

const char *hardwareFormatName(HardwareFormat format) noexcept;

struct SampleConverter {
  std::size_t bytesPerSample;
  // Writes `frames` samples of `source` to every `stride`-th sample slot of
  // `destination`, so one channel goes into an interleaved buffer. Values
  // beyond full scale clip; NaN becomes silence.
  void (*fromFloat)(const float *source, void *destination, std::size_t stride,
                    std::size_t frames) noexcept;
  // The reverse: reads every `stride`-th sample slot into floats.
  void (*toFloat)(const void *source, std::size_t stride, float *destination,
                  std::size_t frames) noexcept;
};

SampleConverter converterFor(HardwareFormat format) noexcept;

// Any layout the converters know, as ASIO drivers name their sample types:
// integers of `bits` significant bits right-aligned and sign-extended in
// `bytes` bytes (16 in 2; 24 in 3; 16, 18, 20, 24 or 32 in 4), or floats of
// 4 or 8 bytes; either byte order.
enum class ByteOrder { little, big };
struct SampleLayout {
  bool floating = false;
  std::size_t bytes = 4;
  int bits = 32;  // integers only
  ByteOrder order = ByteOrder::little;
};

// False for a layout not listed above (the converter is then unusable).
bool isKnownLayout(const SampleLayout &layout) noexcept;
SampleConverter converterFor(const SampleLayout &layout) noexcept;

}  // namespace quorvel::bassasio
