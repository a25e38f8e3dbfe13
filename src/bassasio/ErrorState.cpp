#include "ErrorState.h"

namespace quorvel::bassasio {
namespace {
// Initial-exec: an audio thread's first touch must not allocate.
[[gnu::tls_model("initial-exec")]] constinit thread_local DWORD lastErrorCode =
    BASS_ASIO_OK;
[[gnu::tls_model(
    "initial-exec")]] constinit thread_local const char *lastReason = nullptr;
}  // namespace

void setLastError(DWORD code) noexcept {
  lastErrorCode = code;
  lastReason = nullptr;
}
DWORD lastError() noexcept { return lastErrorCode; }

void setLastErrorReason(const char *reason) noexcept { lastReason = reason; }
const char *lastErrorReason() noexcept { return lastReason ? lastReason : ""; }

}  // namespace quorvel::bassasio
