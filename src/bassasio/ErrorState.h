// The error code of the last call, kept per calling thread as the C API
// promises.
#pragma once

#include "BassASIO.h"

namespace quorvel::bassasio {

// Also forgets the reason of the last error.
void setLastError(DWORD code) noexcept;
DWORD lastError() noexcept;
// A few words beside the code ("device busy"), with static storage
// duration; "" when there are none.
void setLastErrorReason(const char *reason) noexcept;
const char *lastErrorReason() noexcept;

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

// As fail(), keeping `reason` (static text, or null for none) beside the
// code.
template <typename Result>
Result failBecause(DWORD code, const char *reason,
                   Result failure = Result{}) noexcept {
  setLastError(code);
  setLastErrorReason(reason);
  return failure;
}

}  // namespace quorvel::bassasio
