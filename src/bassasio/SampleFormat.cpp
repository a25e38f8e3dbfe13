/*
 * Turns a channel group's format code into the drivers' converter of that width, with nullopt for
 * every code but the three listed.
 */
#include "SampleFormat.h"

namespace quorvel::bassasio {

std::optional<SampleConverter> codecFor(DWORD format) noexcept {
  switch (format) {
    case BASS_ASIO_FORMAT_FLOAT:
      return converterFor(HardwareFormat::float32);
    case BASS_ASIO_FORMAT_16BIT:
      return converterFor(HardwareFormat::s16);
    case BASS_ASIO_FORMAT_32BIT:
      return converterFor(HardwareFormat::s32);
    default:
      return std::nullopt;
  }
}

}  // namespace quorvel::bassasio
