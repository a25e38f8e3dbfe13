#include "AudioThreadProbe.h"

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <new>

namespace rt_probe {
namespace {

// Initial-exec TLS lives in the block set up with the thread, so touching
// it from inside malloc neither allocates nor locks; per-thread counters
// keep other threads' calls out of the count.
[[gnu::tls_model("initial-exec")]] constinit thread_local bool t_armed = false;
[[gnu::tls_model("initial-exec")]] constinit thread_local long t_heapCalls = 0;
[[gnu::tls_model("initial-exec")]] constinit thread_local long t_mutexLocks = 0;

// Called through volatile pointers so the compiler cannot elide the pairs.
void *(*volatile g_allocate)(std::size_t) = std::malloc;
void (*volatile g_release)(void *) = std::free;
void *(*volatile g_new)(std::size_t) = ::operator new;
void (*volatile g_delete)(void *) noexcept = ::operator delete;

void noteHeapCall() {
  if (t_armed) ++t_heapCalls;
}
void noteMutexLock() {
  if (t_armed) ++t_mutexLocks;
}

}  // namespace

void arm() {
  t_heapCalls = 0;
  t_mutexLocks = 0;
  t_armed = true;
}

Counts disarm() {
  t_armed = false;
  return {t_heapCalls, t_mutexLocks};
}

Counts countKnownViolations() {
  return countDuring([] {
    g_release(g_allocate(16));
    g_delete(g_new(16));
    std::mutex mutex;
    mutex.lock();
    mutex.unlock();
    if (mutex.try_lock()) mutex.unlock();
  });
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
// Even free(nullptr): an audio path has no business in the allocator.
void free(void *pointer) noexcept {
  rt_probe::noteHeapCall();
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

static std::atomic<MutexCall> g_realLock{nullptr};
static std::atomic<MutexCall> g_realTrylock{nullptr};

static MutexCall realMutexCall(std::atomic<MutexCall> &slot, const char *name) {
  MutexCall call = slot.load(std::memory_order_acquire);
  if (!call) {
    call = reinterpret_cast<MutexCall>(dlsym(RTLD_NEXT, name));
    slot.store(call, std::memory_order_release);
  }
  return call;
}

// Resolved before main, so no count ever includes the lookup.
[[maybe_unused]] static const bool g_resolvedEarly =
    realMutexCall(g_realLock, "pthread_mutex_lock") != nullptr &&
    realMutexCall(g_realTrylock, "pthread_mutex_trylock") != nullptr;

int pthread_mutex_lock(pthread_mutex_t *mutex) noexcept {
  rt_probe::noteMutexLock();
  return realMutexCall(g_realLock, "pthread_mutex_lock")(mutex);
}
int pthread_mutex_trylock(pthread_mutex_t *mutex) noexcept {
  rt_probe::noteMutexLock();
  return realMutexCall(g_realTrylock, "pthread_mutex_trylock")(mutex);
}
}
