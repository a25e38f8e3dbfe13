// The stream library: push streams that carry audio between threads through
// a bounded, lock-free queue. Booleans are -1 (true) and 0 (false). Every
// failure answers with a zero result (or -1 where a count is returned) and
// leaves a code for BASS_ErrorGetCode (kept per calling thread).
#pragma once

#include "CApiTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef DWORD HSTREAM;

#define BASS_TRUE (-1)
#define BASS_FALSE 0

// Error codes.
#define BASS_OK 0
#define BASS_ERROR_HANDLE 5     // unknown or freed handle
#define BASS_ERROR_INIT 8       // BASS_Init has not been called
#define BASS_ERROR_ALREADY 14   // already initialised
#define BASS_ERROR_ILLPARAM 20  // an argument is out of range
#define BASS_ERROR_DEVICE 23    // no such device
#define BASS_ERROR_NOTAVAIL 37  // not available (e.g. a playing stream)
#define BASS_ERROR_FREQ 25      // illegal sample rate
#define BASS_ERROR_MEM 1        // out of memory
#define BASS_ERROR_FLAGS 42     // flags not supported
#define BASS_ERROR_BUSY 46      // another thread is on that side of the stream
#define BASS_ERROR_UNKNOWN (-1)

// Stream flags.
#define BASS_SAMPLE_FLOAT 0x100        // 32-bit float samples
#define BASS_STREAM_DECODE 0x200000    // read by BASS_ChannelGetData only

typedef struct {
  DWORD freq;   // sample rate
  DWORD chans;  // channels per frame
  DWORD flags;  // the flags it was created with
} BASS_CHANNELINFO;

typedef DWORD(STREAMPROC)(HSTREAM handle, void *buffer, DWORD length,
                          void *user);
// The stream is fed by BASS_StreamPutData.
#define STREAMPROC_PUSH ((STREAMPROC *)-1)

// device 0 is the "no sound" device, the only one: streams are decoded only.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void *win,
               const void *clsid);
BOOL BASS_Free(void);  // also frees every stream
int BASS_ErrorGetCode(void);

HSTREAM BASS_StreamCreate(DWORD freq, DWORD chans, DWORD flags,
                          STREAMPROC *proc, void *user);
BOOL BASS_StreamFree(HSTREAM handle);
// A push stream has one producer and one consumer: at any moment at most one
// thread may be inside BASS_StreamPutData for a stream, and at most one
// inside BASS_ChannelGetData for it (the producer and the consumer may be
// one thread, and either may change between calls). A second thread that
// calls the same side meanwhile is refused with BASS_ERROR_BUSY and changes
// nothing; it never waits.
//
// Queues `length` bytes; returns the number of bytes queued afterwards, or
// -1 (0xFFFFFFFF) on error. Lock-free and allocation-free.
DWORD BASS_StreamPutData(HSTREAM handle, const void *buffer, DWORD length);
// Moves up to `length` queued bytes into `buffer`; returns their number, or
// -1 (0xFFFFFFFF) on error. Lock-free and allocation-free.
DWORD BASS_ChannelGetData(DWORD handle, void *buffer, DWORD length);
// The stream's rate, channels and flags. Lock-free and allocation-free.
BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO *info);

#ifdef __cplusplus
}
#endif
