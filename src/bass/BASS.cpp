// The C API. Every call leaves its outcome in the calling thread's error code
// and answers failure with its documented result; nothing throws out of it.
#include "BASS.h"

#include <memory>
#include <mutex>
#include <new>

#include "LastError.h"
#include "Library.h"
#include "PushStream.h"
#include "Realtime.h"
#include "StreamFormat.h"
#include "StreamTable.h"

namespace {

using quorvel::bass::library;
using quorvel::bass::setLastError;

constexpr DWORD kFailedCount = 0xFFFFFFFF;

template <typename Result>
Result succeed(Result result) noexcept QUORVEL_NONBLOCKING {
  setLastError(BASS_OK);
  return result;
}

template <typename Result>
Result fail(int code, Result result) noexcept QUORVEL_NONBLOCKING {
  setLastError(code);
  return result;
}

// Runs a call that changes the library's state, under its lock, turning any
// exception into an error code.
template <typename Result, typename Call>
Result serialised(Result failure, Call&& call) noexcept {
  try {
    const std::lock_guard lock(library().mutex);
    return call();
  } catch (const std::bad_alloc&) {
    return fail(BASS_ERROR_MEM, failure);
  } catch (...) {
    return fail(BASS_ERROR_UNKNOWN, failure);
  }
}

// The "no sound" device, the only one; -1 asks for the default, which is it.
bool isKnownDevice(int device) noexcept { return device == 0 || device == -1; }

}  // namespace

extern "C" {

BOOL BASS_Init(int device, DWORD /*freq*/, DWORD /*flags*/, void* /*win*/,
               const void* /*clsid*/) {
  if (!isKnownDevice(device)) return fail(BASS_ERROR_DEVICE, BASS_FALSE);
  return serialised(BOOL{BASS_FALSE}, []() -> BOOL {
    if (library().initialised) return fail(BASS_ERROR_ALREADY, BASS_FALSE);
    library().initialised = true;
    return succeed(BASS_TRUE);
  });
}

BOOL BASS_Free(void) {
  return serialised(BOOL{BASS_FALSE}, []() -> BOOL {
    if (!library().initialised) return fail(BASS_ERROR_INIT, BASS_FALSE);
    library().streams.removeAll();
    library().initialised = false;
    return succeed(BASS_TRUE);
  });
}

int BASS_ErrorGetCode(void) { return quorvel::bass::lastError(); }

HSTREAM BASS_StreamCreate(DWORD freq, DWORD chans, DWORD flags,
                          STREAMPROC* proc, void* /*user*/) {
  using namespace quorvel::bass;
  return serialised(HSTREAM{0}, [&]() -> HSTREAM {
    if (!library().initialised) return fail(BASS_ERROR_INIT, HSTREAM{0});
    if (proc != STREAMPROC_PUSH) return fail(BASS_ERROR_NOTAVAIL, HSTREAM{0});
    if (freq == 0 || freq > kMaxSampleRate) {
      return fail(BASS_ERROR_FREQ, HSTREAM{0});
    }
    if (chans == 0 || chans > kMaxChannels) {
      return fail(BASS_ERROR_ILLPARAM, HSTREAM{0});
    }
    if ((flags & ~kKnownStreamFlags) != 0) {
      return fail(BASS_ERROR_FLAGS, HSTREAM{0});
    }
    // A stream that is not decoded would have to be played, and there is
    // no output device to play it on.
    if ((flags & BASS_STREAM_DECODE) == 0) {
      return fail(BASS_ERROR_NOTAVAIL, HSTREAM{0});
    }
    const HSTREAM handle = library().streams.insert(
        std::make_unique<PushStream>(StreamFormat{freq, chans, flags}));
    // Every slot taken: there is no room for another stream.
    if (handle == 0) return fail(BASS_ERROR_MEM, HSTREAM{0});
    return succeed(handle);
  });
}

BOOL BASS_StreamFree(HSTREAM handle) {
  return serialised(BOOL{BASS_FALSE}, [handle]() -> BOOL {
    if (!library().streams.remove(handle)) {
      return fail(BASS_ERROR_HANDLE, BASS_FALSE);
    }
    return succeed(BASS_TRUE);
  });
}

DWORD BASS_StreamPutData(HSTREAM handle, const void* buffer,
                         DWORD length) QUORVEL_NONBLOCKING {
  const auto stream = library().streams.find(handle);
  if (!stream) return fail(BASS_ERROR_HANDLE, kFailedCount);
  if (buffer == nullptr && length > 0) {
    return fail(BASS_ERROR_ILLPARAM, kFailedCount);
  }
  const auto queued = stream->put(buffer, length);
  if (!queued) return fail(BASS_ERROR_BUSY, kFailedCount);
  return succeed(static_cast<DWORD>(*queued));
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer,
                          DWORD length) QUORVEL_NONBLOCKING {
  const auto stream = library().streams.find(handle);
  if (!stream) return fail(BASS_ERROR_HANDLE, kFailedCount);
  if (buffer == nullptr && length > 0) {
    return fail(BASS_ERROR_ILLPARAM, kFailedCount);
  }
  const auto moved = stream->get(buffer, length);
  if (!moved) return fail(BASS_ERROR_BUSY, kFailedCount);
  return succeed(static_cast<DWORD>(*moved));
}

BOOL BASS_ChannelGetInfo(DWORD handle,
                         BASS_CHANNELINFO* info) QUORVEL_NONBLOCKING {
  const auto stream = library().streams.find(handle);
  if (!stream) return fail(BASS_ERROR_HANDLE, BASS_FALSE);
  if (info == nullptr) return fail(BASS_ERROR_ILLPARAM, BASS_FALSE);
  const auto& format = stream->format();
  *info = BASS_CHANNELINFO{format.freq, format.chans, format.flags};
  return succeed(BASS_TRUE);
}

}  // extern "C"
