// The error code of the last call, kept per calling thread, so an audio
// thread's calls never overwrite what the GUI thread is about to read.
#pragma once

#include "Realtime.h"

namespace quorvel::bass {

void setLastError(int code) noexcept QUORVEL_NONBLOCKING;
int lastError() noexcept;

}  // namespace quorvel::bass
