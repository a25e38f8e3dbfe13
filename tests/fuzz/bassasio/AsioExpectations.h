// The checks the ASIO fuzzer makes of every answer.
#pragma once

#include <cstddef>
#include <cstring>

#include "BassASIO.h"
#include "Driver.h"
#include "FuzzCheck.h"

namespace quorvel::fuzz {

// Turns a caller's prediction into checks on the host's answer. The result checks read the host's
// last error code, so they must run before the next host call.
inline void expectOutcome(bool succeeded, DWORD failureCode) {
  FUZZ_EXPECT(BASS_ASIO_ErrorGetCode() ==
              (succeeded ? DWORD{BASS_ASIO_OK} : failureCode));
}
inline void expectResult(BOOL result, bool succeeded, DWORD failureCode) {
  FUZZ_EXPECT(result == (succeeded ? BASS_ASIO_TRUE : BASS_ASIO_FALSE));
  expectOutcome(succeeded, failureCode);
}
inline bool terminated(const char *field, std::size_t size) {
  return std::memchr(field, 0, size) != nullptr;
}
inline bool validFormat(DWORD format) {
  return format == BASS_ASIO_FORMAT_16BIT || format == BASS_ASIO_FORMAT_32BIT ||
         format == BASS_ASIO_FORMAT_FLOAT;
}
// Whether a driver that lists these sizes may be asked for `frames`.
inline bool withinSizes(const quorvel::bassasio::BufferSizes &sizes,
                        int frames) {
  if (frames < sizes.minimum || frames > sizes.maximum) return false;
  // At -1 only powers of two pass: 256 & 255 is 0, but 100 & 99 is 96.
  if (sizes.granularity == -1) return (frames & (frames - 1)) == 0;
  // Steps count from the minimum: with minimum 100 and granularity 64, 164 passes and 128 does
  // not.
  if (sizes.granularity > 0)
    return (static_cast<long long>(frames) - sizes.minimum) %
               sizes.granularity ==
           0;
  return true;
}

}  // namespace quorvel::fuzz
