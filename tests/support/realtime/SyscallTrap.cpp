/*
 * Forks a child that runs the body under a seccomp filter and turns the way the child ended into a
 * verdict. The two processes share one anonymous mapping made before the fork: the child writes
 * the trapped call's number or the body's answer there, and its exit status tells the parent which
 * of them to read. The child must install the signal handler before the filter, because the filter
 * traps the calls that would install it. The parent reads the report only after the child has
 * ended, then unmaps it.
 */
#include "SyscallTrap.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <new>

namespace rt_probe {
namespace {

#if defined(__x86_64__)
constexpr unsigned kNativeArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kNativeArch = AUDIT_ARCH_AARCH64;
#else
// Zero stands for an architecture without a filter here: installing the trap then fails and the
// verdict is unavailable, not a failure of the body.
constexpr unsigned kNativeArch = 0;
#endif

// Exit statuses of the child.
constexpr int kBodyReturned = 0;
constexpr int kFilterRefused = 2;
constexpr int kCallTrapped = 3;

// Shared with the child: once the filter is on, exit_group is its only
// way out, so memory carries the call's number and the body's answer.
struct Report {
  std::atomic<int> firstCall{kNoSystemCall};
  std::atomic<bool> answered{false};
};
// Set in the child only, before the trap goes on, since a signal handler can be handed no pointer
// of its own.
Report *g_report = nullptr;

void noteTrappedCall(int, siginfo_t *info, void *) {
  // The store must come before _exit. Ending here, not returning, keeps the first call from being
  // overwritten by a later one.
  g_report->firstCall.store(info->si_syscall, std::memory_order_relaxed);
  _exit(kCallTrapped);
}

// Installs the trap in the calling (child) process; false if refused.
bool trapEverySystemCallButExit() {
  if (kNativeArch == 0) return false;
  struct sigaction action = {};
  action.sa_sigaction = noteTrappedCall;
  action.sa_flags = SA_SIGINFO;
  if (sigaction(SIGSYS, &action, nullptr) != 0) return false;
  // A blocked SIGSYS would kill the child before it could name the call.
  sigset_t sigsys;
  sigemptyset(&sigsys);
  sigaddset(&sigsys, SIGSYS);
  if (sigprocmask(SIG_UNBLOCK, &sigsys, nullptr) != 0) return false;

  // Calls of another ABI than the native one are trapped too.
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kNativeArch, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_exit_group, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
  };
  // The jump offsets count instructions to skip: a foreign architecture skips three and lands on
  // the trap, and a call other than exit_group skips one and lands there too.
  sock_fprog filter = {sizeof program / sizeof program[0], program};
  // Without this flag the kernel refuses a filter from a process that lacks CAP_SYS_ADMIN.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

SyscallVerdict judge(int status, const Report &report) {
  SyscallVerdict verdict;
  verdict.available = true;
  // A crash in the body, such as a SIGSEGV, ends here. It leaves no exit status to read, and
  // answered stays false, so the verdict is not clean.
  if (WIFSIGNALED(status)) {
    verdict.detail =
        std::string("the child was killed by ") + strsignal(WTERMSIG(status));
    return verdict;
  }
  switch (WEXITSTATUS(status)) {
    case kFilterRefused:
      verdict.available = false;
      verdict.detail = "the kernel refused the seccomp filter";
      break;
    case kCallTrapped:
      verdict.firstCall = report.firstCall.load();
      verdict.detail =
          "the body made system call " + std::to_string(verdict.firstCall);
      break;
    case kBodyReturned:
      verdict.answered = report.answered.load();
      if (!verdict.answered)
        verdict.detail = "the body made no system call but answered wrong";
      break;
    // Reached when the body itself ends the process, as exit_group is let through: _exit(7) gives
    // "the child exited with 7".
    default:
      verdict.detail =
          "the child exited with " + std::to_string(WEXITSTATUS(status));
  }
  return verdict;
}

}  // namespace

SyscallVerdict runWithoutSystemCalls(const std::function<bool()> &body) {
  void *shared = mmap(nullptr, sizeof(Report), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return {false, kNoSystemCall, false, "no mmap"};
  Report *report = new (shared) Report;

  const pid_t child = fork();
  if (child == 0) {
    g_report = report;
    if (!trapEverySystemCallButExit()) _exit(kFilterRefused);
    report->answered.store(body(), std::memory_order_relaxed);
    // Unlike exit, _exit runs no atexit handlers and flushes no stdio buffers copied from the
    // parent, work that could itself be trapped.
    _exit(kBodyReturned);
  }

  SyscallVerdict verdict{false, kNoSystemCall, false, "fork failed"};
  if (child > 0) {
    int status = 0;
    pid_t waited;
    do {
      // A signal to the parent can interrupt the wait, which must then go on, or the report would
      // be unmapped with the child unjudged.
      waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    verdict = waited == child
                  ? judge(status, *report)
                  : SyscallVerdict{false, kNoSystemCall, false, "lost child"};
  }
  report->~Report();
  munmap(shared, sizeof(Report));
  return verdict;
}

SyscallVerdict trapKnownSystemCall() {
  // If the trap failed to work, getppid would return and the verdict would carry no call number.
  // With a working trap the handler ends the child first, so answered stays false even on success.
  return runWithoutSystemCalls([] { return syscall(SYS_getppid) > 0; });
}

}  // namespace rt_probe
