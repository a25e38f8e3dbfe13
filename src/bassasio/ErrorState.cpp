#include "ErrorState.h"

namespace asio {
namespace {
thread_local DWORD lastErrorCode = BASS_ASIO_OK;
}

void setLastError(DWORD code) noexcept { lastErrorCode = code; }
DWORD lastError() noexcept { return lastErrorCode; }

}  // namespace asio
