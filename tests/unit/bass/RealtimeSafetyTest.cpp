// Proves that the calls an audio thread makes (put, get, info, also on stale
// handles) allocate nothing, lock nothing and make no system call. The
// executable replaces glibc's allocation functions and pthread_mutex_lock to
// count calls made while armed, and runs the calls in a child process whose
// every system call but exit_group is fatal.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "BASS.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);
void __libc_free(void*);
}

namespace {

[[gnu::tls_model("initial-exec")]] constinit thread_local bool armed = false;
std::atomic<int> allocations{0};
std::atomic<int> locks{0};

void noteAllocation() {
  if (armed) allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  noteAllocation();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  noteAllocation();
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
  noteAllocation();
  return __libc_realloc(pointer, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
  noteAllocation();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  noteAllocation();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  noteAllocation();
  void* pointer = __libc_memalign(alignment, size);
  if (pointer == nullptr) return ENOMEM;
  *out = pointer;
  return 0;
}
void* valloc(std::size_t size) {
  noteAllocation();
  return __libc_valloc(size);
}
void* pvalloc(std::size_t size) {
  noteAllocation();
  return __libc_pvalloc(size);
}
void free(void* pointer) {
  noteAllocation();
  __libc_free(pointer);
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
  using Lock = int (*)(pthread_mutex_t*);
  static const auto real =
      reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  if (armed) locks.fetch_add(1, std::memory_order_relaxed);
  return real(mutex);
}

}  // extern "C"

namespace {

constexpr DWORD kFailedCount = 0xFFFFFFFF;

// What the audio thread does in one cycle, on a live and on a freed stream.
// Returns false if any call answered other than a working stream should.
bool audioCycles(HSTREAM live, HSTREAM freed, int cycles) {
  float block[2 * 64] = {};
  BASS_CHANNELINFO info;
  bool answered = true;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    answered &= BASS_StreamPutData(live, block, sizeof block) != kFailedCount;
    answered &= BASS_ChannelGetInfo(live, &info) == BASS_TRUE;
    answered &= BASS_ChannelGetData(live, block, sizeof block) == sizeof block;
    answered &= BASS_StreamPutData(freed, block, sizeof block) == kFailedCount;
    answered &= BASS_ChannelGetData(freed, block, sizeof block) == kFailedCount;
    answered &= BASS_ErrorGetCode() == BASS_ERROR_HANDLE;
  }
  return answered;
}

class AudioPath : public testing::Test {
 protected:
  void SetUp() override {
    BASS_Free();
    ASSERT_EQ(BASS_Init(0, 44100, 0, nullptr, nullptr), BASS_TRUE);
    live = BASS_StreamCreate(48000, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT,
                             STREAMPROC_PUSH, nullptr);
    freed = BASS_StreamCreate(48000, 2, BASS_STREAM_DECODE, STREAMPROC_PUSH,
                              nullptr);
    ASSERT_NE(live, 0u);
    ASSERT_EQ(BASS_StreamFree(freed), BASS_TRUE);
    // Binds every lazily resolved symbol before anything is counted.
    ASSERT_TRUE(audioCycles(live, freed, 1));
  }
  void TearDown() override { BASS_Free(); }

  // Counts allocations and locks on this thread while `work` runs.
  template <typename Work>
  static std::pair<int, int> countWhile(Work&& work) {
    allocations = 0;
    locks = 0;
    armed = true;
    work();
    armed = false;
    return {allocations.load(), locks.load()};
  }

  // Runs `work` in a child that dies of SIGSYS on any system call but
  // exit_group; returns the child's wait status.
  template <typename Work>
  static int statusWithoutSystemCalls(Work&& work) {
    const pid_t child = fork();
    if (child == 0) {
      sock_filter onlyExitGroup[] = {
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_exit_group, 0, 1),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
      };
      sock_fprog program = {sizeof onlyExitGroup / sizeof onlyExitGroup[0],
                            onlyExitGroup};
      if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
          prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        syscall(SYS_exit_group, 2);
      }
      const bool answered = work();
      syscall(SYS_exit_group, answered ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  }

  HSTREAM live = 0;
  HSTREAM freed = 0;
};

TEST_F(AudioPath, NeitherAllocatesNorLocks) {
  bool answered = false;
  const auto [allocated, locked] =
      countWhile([&] { answered = audioCycles(live, freed, 1000); });
  EXPECT_TRUE(answered);
  EXPECT_EQ(allocated, 0);
  EXPECT_EQ(locked, 0);
}

// Without these the two checks above could pass for want of counting.
TEST_F(AudioPath, CountingSeesAnAllocationAndALock) {
  std::mutex mutex;
  const auto [allocated, locked] = countWhile([&] {
    std::vector<int> grown(1000);
    const std::lock_guard lock(mutex);
    grown.push_back(1);
  });
  EXPECT_GT(allocated, 0);
  EXPECT_GT(locked, 0);
}

TEST_F(AudioPath, MakesNoSystemCall) {
  const int status =
      statusWithoutSystemCalls([&] { return audioCycles(live, freed, 1000); });
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(AudioPath, SystemCallCheckCatchesASystemCall) {
  const int status =
      statusWithoutSystemCalls([] { return syscall(SYS_getpid) >= 0; });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSYS);
}

}  // namespace
