// Runs a body in a forked child in which every system call but exit_group
// is trapped, and reports the first call the body made. An audio path that
// makes none cannot block in the kernel.
#pragma once

#include <sys/syscall.h>

#include <functional>
#include <string>

namespace rt_probe {

inline constexpr int kNoSystemCall = -1;

struct SyscallVerdict {
  // False where no child could be forked or the kernel refused the filter.
  bool available = false;
  // The number of the first system call the body made, or kNoSystemCall.
  int firstCall = kNoSystemCall;
  // The body ran to its end and returned true.
  bool answered = false;
  // What happened, for a failure message.
  std::string detail;

  bool clean() const {
    return available && firstCall == kNoSystemCall && answered;
  }
};

// `body` runs only in the child; it returns whether its work answered as it
// should.
SyscallVerdict runWithoutSystemCalls(const std::function<bool()> &body);

// Makes one getppid call under the trap: a working trap names exactly it.
inline constexpr int kKnownSystemCall = SYS_getppid;
SyscallVerdict trapKnownSystemCall();

}  // namespace rt_probe
