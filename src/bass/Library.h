// The library's process-wide state: whether it is initialised, and its
// streams. Initialisation and the creation and freeing of streams are
// serialised by `mutex`; stream lookups need no lock.
#pragma once

#include <mutex>

#include "Realtime.h"
#include "StreamTable.h"

namespace quorvel::bass {

struct Library {
  std::mutex mutex;
  bool initialised = false;  // guarded by mutex
  StreamTable streams;
};

// Constant-initialised, so reaching it from an audio thread runs no guard.
Library& library() noexcept QUORVEL_NONBLOCKING;

}  // namespace quorvel::bass
