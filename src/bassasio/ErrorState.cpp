#include "ErrorState.h"

#include <cstddef>

namespace quorvel::bassasio {
namespace {
// Initial-exec: an audio thread's first touch must not allocate.
[[gnu::tls_model("initial-exec")]] constinit thread_local DWORD lastErrorCode =
    BASS_ASIO_OK;
// A copy, since a driver's reason may be its own text (an ASIO driver's
// message), gone once the driver is.
constexpr std::size_t kReasonSize = 128;
[[gnu::tls_model(
    "initial-exec")]] constinit thread_local char lastReason[kReasonSize] = {};
}  // namespace

void setLastError(DWORD code) noexcept {
  lastErrorCode = code;
  lastReason[0] = '\0';
}
DWORD lastError() noexcept { return lastErrorCode; }

void setLastErrorReason(const char *reason) noexcept {
  std::size_t length = 0;
  if (reason)
    for (; length + 1 < kReasonSize && reason[length] != '\0'; ++length)
      lastReason[length] = reason[length];
  lastReason[length] = '\0';
}
const char *lastErrorReason() noexcept { return lastReason; }

}  // namespace quorvel::bassasio
