#include "SampleFormat.h"

#include "SampleConverters.h"

namespace quorvel::bassasio {
namespace {

// The host's codecs are the drivers' converters at the same widths.
SampleCodec codecOf(HardwareFormat format) noexcept {
  const SampleConverter converter = converterFor(format);
  return {converter.bytesPerSample, converter.fromFloat, converter.toFloat};
}

}  // namespace

std::optional<SampleCodec> codecFor(DWORD format) noexcept {
  switch (format) {
    case BASS_ASIO_FORMAT_FLOAT:
      return codecOf(HardwareFormat::float32);
    case BASS_ASIO_FORMAT_16BIT:
      return codecOf(HardwareFormat::s16);
    case BASS_ASIO_FORMAT_32BIT:
      return codecOf(HardwareFormat::s32);
    default:
      return std::nullopt;
  }
}

}  // namespace quorvel::bassasio
