/*
 * On x86-64, a seccomp filter raises SIGSYS for a forbidden call, and the signal's handler ends
 * the process with a status made from the call's number.
 */
#include "SyscallTrap.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>

namespace rt_test {
namespace {

void exitNamingTheCall(int, siginfo_t *info, void *) {
  const int number = info->si_syscall;
  // Adding 1 keeps call 0 distinct from status 0: 0 gives 1, 300 gives 254. The filter lets _exit
  // through as exit_group.
  _exit(1 + (number < 253 ? number : 253));
}

}  // namespace

bool trapEverySystemCallButExit() {
#if defined(__x86_64__)
  // The handler goes in first, as the filter would trap sigaction too.
  struct sigaction action = {};
  action.sa_sigaction = exitNamingTheCall;
  action.sa_flags = SA_SIGINFO;
  if (sigaction(SIGSYS, &action, nullptr) != 0) return false;

  // Checks the architecture first, because call numbers depend on it.
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_exit_group, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
  };
  sock_fprog filter = {sizeof program / sizeof program[0], program};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
#else
  return false;
#endif
}

}  // namespace rt_test
