// Conversion between the drivers' float samples and the sample formats a
// channel group can ask for. The converter is picked once, when the device
// starts, never per sample.
#pragma once

#include <cstddef>
#include <optional>

#include "BassASIO.h"

namespace quorvel::bassasio {

struct SampleCodec {
  size_t bytesPerSample;
  // Writes `frames` samples of `source` to every `stride`-th sample slot of
  // `destination` (interleaving one channel of a group).
  void (*encode)(const float *source, void *destination, size_t stride,
                 size_t frames) noexcept;
  // The reverse: reads every `stride`-th sample slot into floats.
  void (*decode)(const void *source, size_t stride, float *destination,
                 size_t frames) noexcept;
};

// The codec of a format, or none if the host does not take that format.
std::optional<SampleCodec> codecFor(DWORD format) noexcept;

}  // namespace quorvel::bassasio
