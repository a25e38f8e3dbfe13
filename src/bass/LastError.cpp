#include "LastError.h"

#include "BASS.h"

namespace quorvel::bass {
namespace {

// Initial-exec: a fixed offset from the thread pointer, so reaching it never
// allocates, not even on a thread's first call.
[[gnu::tls_model(
    "initial-exec")]] constinit thread_local int lastErrorOfThisThread =
    BASS_OK;

}  // namespace

#if defined(__clang__)
#pragma clang diagnostic push
// The checker cannot see the tls_model, which makes this access safe.
#pragma clang diagnostic ignored "-Wfunction-effects"
#endif
void setLastError(int code) noexcept QUORVEL_NONBLOCKING {
  lastErrorOfThisThread = code;
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

int lastError() noexcept { return lastErrorOfThisThread; }

}  // namespace quorvel::bass
