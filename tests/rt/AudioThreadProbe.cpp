/*
 * Replaces the process's malloc family and two pthread mutex calls with versions that bump a
 * counter, then pass the call on to glibc. A thread-local flag decides whether a call counts, so
 * arm() and disarm() must run on the thread being measured. The totals themselves are shared by
 * the process and arm() zeroes them, so two threads armed at once would mix their counts.
 */
#include "AudioThreadProbe.h"

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace rt_probe {
namespace {

// Static TLS in the executable: reading it neither allocates nor locks.
thread_local bool t_armed = false;
// Atomic so the compiler cannot fold the counting away.
std::atomic<long> g_heapCalls{0};
std::atomic<long> g_mutexLocks{0};

void noteHeapCall() {
  if (t_armed) g_heapCalls.fetch_add(1, std::memory_order_relaxed);
}
void noteMutexLock() {
  if (t_armed) g_mutexLocks.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void arm() {
  g_heapCalls = 0;
  g_mutexLocks = 0;
  t_armed = true;
}

Counts disarm() {
  // Dropped before the totals are read, so nothing the caller does with them is counted.
  t_armed = false;
  return {g_heapCalls.load(), g_mutexLocks.load()};
}

}  // namespace rt_probe

// glibc's allocator under its internal names (glibc 2.36 has no hooks).
extern "C" {
void *__libc_malloc(size_t size) noexcept;
void __libc_free(void *pointer) noexcept;
void *__libc_calloc(size_t count, size_t size) noexcept;
void *__libc_realloc(void *pointer, size_t size) noexcept;
void *__libc_memalign(size_t alignment, size_t size) noexcept;
void *__libc_valloc(size_t size) noexcept;
void *__libc_pvalloc(size_t size) noexcept;

void *malloc(size_t size) noexcept {
  rt_probe::noteHeapCall();
  return __libc_malloc(size);
}
void free(void *pointer) noexcept {
  // Freeing null does nothing, so it does not count as heap work.
  if (pointer) rt_probe::noteHeapCall();
  __libc_free(pointer);
}
void *calloc(size_t count, size_t size) noexcept {
  rt_probe::noteHeapCall();
  return __libc_calloc(count, size);
}
void *realloc(void *pointer, size_t size) noexcept {
  rt_probe::noteHeapCall();
  return __libc_realloc(pointer, size);
}
void *memalign(size_t alignment, size_t size) noexcept {
  rt_probe::noteHeapCall();
  return __libc_memalign(alignment, size);
}
void *aligned_alloc(size_t alignment, size_t size) noexcept {
  rt_probe::noteHeapCall();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void **out, size_t alignment, size_t size) noexcept {
  rt_probe::noteHeapCall();
  // With 8-byte pointers, alignment 24 passes the first test, but 24 & 23 is 16, so it gets
  // EINVAL; 64 & 63 is 0 and goes on. Errors come back as the return value, and *out is written
  // only on success.
  if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0)
    return EINVAL;
  void *pointer = __libc_memalign(alignment, size);
  if (!pointer) return ENOMEM;
  *out = pointer;
  return 0;
}
void *valloc(size_t size) noexcept {
  rt_probe::noteHeapCall();
  return __libc_valloc(size);
}
void *pvalloc(size_t size) noexcept {
  rt_probe::noteHeapCall();
  return __libc_pvalloc(size);
}

// An uncontended mutex makes no system call, so only interposing the lock
// itself finds it. glibc's dlsym takes its own internal lock, not this one.
using MutexCall = int (*)(pthread_mutex_t *);

static MutexCall realMutexCall(std::atomic<MutexCall> &slot, const char *name) {
  MutexCall call = slot.load(std::memory_order_acquire);
  if (!call) {
    // RTLD_NEXT skips this definition, which would otherwise call itself. Threads racing through
    // the first call look up the same function, so storing it twice does no harm.
    call = reinterpret_cast<MutexCall>(dlsym(RTLD_NEXT, name));
    slot.store(call, std::memory_order_release);
  }
  return call;
}

int pthread_mutex_lock(pthread_mutex_t *mutex) noexcept {
  static std::atomic<MutexCall> real{nullptr};
  rt_probe::noteMutexLock();
  return realMutexCall(real, "pthread_mutex_lock")(mutex);
}
int pthread_mutex_trylock(pthread_mutex_t *mutex) noexcept {
  static std::atomic<MutexCall> real{nullptr};
  // Counted before the attempt, so a trylock that finds the mutex busy counts too.
  rt_probe::noteMutexLock();
  return realMutexCall(real, "pthread_mutex_trylock")(mutex);
}
}
