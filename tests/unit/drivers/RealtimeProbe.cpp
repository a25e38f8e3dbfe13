/*
 * Measures what a body of code does by two independent routes. For counting, the interposed
 * allocator and mutex functions report to shared counters while the calling thread is armed, then
 * forward to the C library, and countWhile returns the growth of those counters. For system calls,
 * the body runs in a forked child under a seccomp filter, and the parent reads the verdict from
 * the way the child ended.
 */
#include "RealtimeProbe.h"

#include <dlfcn.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

namespace asio::testing {

namespace {
// Per thread, so allocations made meanwhile by other, unarmed threads stay out of the count.
thread_local bool armed = false;
// Running totals that are not reset; only differences mean anything. Two threads measuring at once
// would see each other's counts.
std::atomic<long> allocations{0};
std::atomic<long> locks{0};

void noteAllocation() {
  if (armed) allocations.fetch_add(1, std::memory_order_relaxed);
}
void noteLock() {
  if (armed) locks.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

// Must not be nested: the inner call disarms the thread, and the rest of the outer body would go
// uncounted.
ProbeCounts countWhile(const std::function<void()> &body) {
  const long allocationsBefore = allocations.load();
  const long locksBefore = locks.load();
  armed = true;
  body();
  armed = false;
  return {allocations.load() - allocationsBefore, locks.load() - locksBefore};
}

SyscallVerdict runWithoutSystemCalls(const std::function<void()> &body) {
  // A status of its own lets the parent tell a refused filter from a body that ran.
  constexpr int kFilterRefused = 77;
  const pid_t child = fork();
  if (child < 0) return {false, false, "fork failed"};
  if (child == 0) {
    // Loads the system call number; exit_group falls through to the allow line, and any other
    // number skips one instruction to the kill.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_exit_group, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // An unprivileged process may install a filter only after giving up new privileges, so this
    // order matters.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
      _exit(kFilterRefused);
    }
    body();
    // Exits by the one permitted call, skipping exit handlers and stream flushing that could make
    // system calls of their own.
    syscall(SYS_exit_group, 0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return {false, false, "lost child"};
  if (WIFEXITED(status) && WEXITSTATUS(status) == kFilterRefused)
    return {false, false, "seccomp filter refused"};
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {true, true, ""};
  if (WIFSIGNALED(status))
    return {
        // The filter did work, so the probe counts as available. SIGSYS is how a filter kill is
        // reported; another signal, such as SIGSEGV, means the body itself crashed.
        true, false,
        std::string("killed by ") + strsignal(WTERMSIG(status)) +
            (WTERMSIG(status) == SIGSYS ? " (a system call was made)" : "")};
  return {true, false, "exited with " + std::to_string(WEXITSTATUS(status))};
}

}  // namespace asio::testing

// The allocator and lock entry points of the whole process, interposed so
// that calls from inside shared libraries are counted too.
extern "C" {
// glibc's own entry points. Forwarding to them avoids recursing into the replacements and needs no
// symbol lookup, which might itself allocate.
void *__libc_malloc(std::size_t);
void __libc_free(void *);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void *__libc_memalign(std::size_t, std::size_t);
void *__libc_valloc(std::size_t);
void *__libc_pvalloc(std::size_t);

using asio::testing::noteAllocation;
using asio::testing::noteLock;

void *malloc(std::size_t size) {
  noteAllocation();
  return __libc_malloc(size);
}
void free(void *pointer) {
  // Freeing null does nothing, so it is not counted.
  if (pointer != nullptr) noteAllocation();
  __libc_free(pointer);
}
void *calloc(std::size_t count, std::size_t size) {
  noteAllocation();
  return __libc_calloc(count, size);
}
void *realloc(void *pointer, std::size_t size) {
  noteAllocation();
  return __libc_realloc(pointer, size);
}
void *memalign(std::size_t alignment, std::size_t size) {
  noteAllocation();
  return __libc_memalign(alignment, size);
}
void *aligned_alloc(std::size_t alignment, std::size_t size) {
  noteAllocation();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void **out, std::size_t alignment, std::size_t size) {
  noteAllocation();
  // The alignment must be a multiple of the pointer size and a power of two: with 8-byte pointers,
  // 24 passes the first test but 24 & 23 is 16, so it is refused. Errors are returned, not put in
  // errno.
  if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0)
    return EINVAL;
  *out = __libc_memalign(alignment, size);
  return *out != nullptr ? 0 : ENOMEM;
}
void *valloc(std::size_t size) {
  noteAllocation();
  return __libc_valloc(size);
}
void *pvalloc(std::size_t size) {
  noteAllocation();
  return __libc_pvalloc(size);
}

namespace {
using MutexCall = int (*)(pthread_mutex_t *);
std::atomic<MutexCall> realLock{nullptr};
std::atomic<MutexCall> realTrylock{nullptr};

// RTLD_NEXT finds the definition after this one in search order, that is, the real function.
// Threads racing on an empty slot look up the same name and store the same pointer.
MutexCall resolve(std::atomic<MutexCall> &slot, const char *name) {
  MutexCall call = slot.load(std::memory_order_acquire);
  if (call == nullptr) {
    call = reinterpret_cast<MutexCall>(dlsym(RTLD_NEXT, name));
    slot.store(call, std::memory_order_release);
  }
  return call;
}

// Resolved before main, so no measurement runs the lookup.
[[maybe_unused]] const bool resolvedEarly =
    resolve(realLock, "pthread_mutex_lock") != nullptr &&
    resolve(realTrylock, "pthread_mutex_trylock") != nullptr;
}  // namespace

// Resolving here as well covers a lock taken before the early lookup has run.
int pthread_mutex_lock(pthread_mutex_t *mutex) {
  noteLock();
  return resolve(realLock, "pthread_mutex_lock")(mutex);
}
int pthread_mutex_trylock(pthread_mutex_t *mutex) {
  noteLock();
  return resolve(realTrylock, "pthread_mutex_trylock")(mutex);
}
}
