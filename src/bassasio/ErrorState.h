// The error code of the last call, kept per calling thread as the C API
// promises.
#pragma once

#include "BassASIO.h"

namespace quorvel::bassasio {

void setLastError(DWORD code) noexcept;
DWORD lastError() noexcept;

// Records success and hands back the operation's result.
template <typename Result>
Result succeed(Result result) noexcept {
  setLastError(BASS_ASIO_OK);
  return result;
}

// Records `code` and returns the failure value of the calling operation.
template <typename Result>
Result fail(DWORD code, Result failure = Result{}) noexcept {
  setLastError(code);
  return failure;
}

}  // namespace quorvel::bassasio
