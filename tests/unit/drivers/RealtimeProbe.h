// Counts what a stretch of code on the calling thread does that an audio
// cycle must not: heap allocations and frees, mutex locks, system calls.
// Replaces malloc for the whole process, so never built with a sanitizer.
#pragma once

#include <functional>
#include <string>

namespace asio::testing {

struct ProbeCounts {
  long allocations = 0;  // malloc, free and their kin
  long locks = 0;        // pthread_mutex_lock and trylock
};

// Counts allocations and locks on this thread while `body` runs.
ProbeCounts countWhile(const std::function<void()> &body);

// Runs `body` in a forked child in which any system call but exit_group
// kills the process. `available` is false where the kernel refuses the
// filter; `detail` says what went wrong when not clean.
struct SyscallVerdict {
  bool available = true;
  bool clean = false;
  std::string detail;
};
SyscallVerdict runWithoutSystemCalls(const std::function<void()> &body);

}  // namespace asio::testing
