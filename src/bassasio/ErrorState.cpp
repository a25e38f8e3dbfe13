#include "ErrorState.h"

namespace quorvel::bassasio {
namespace {
// Initial-exec: an audio thread's first touch must not allocate.
[[gnu::tls_model("initial-exec")]] constinit thread_local DWORD lastErrorCode =
    BASS_ASIO_OK;
}  // namespace

void setLastError(DWORD code) noexcept { lastErrorCode = code; }
DWORD lastError() noexcept { return lastErrorCode; }

}  // namespace quorvel::bassasio
