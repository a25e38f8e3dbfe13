// The ASIO host: one current device for the whole process, reached through a
// small C API. Booleans are -1 (true) and 0 (false); any non-zero argument
// counts as true. Every failure answers with a zero result and leaves a code
// for BASS_ASIO_ErrorGetCode (kept per calling thread).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t DWORD;
typedef int32_t BOOL;

#define BASS_ASIO_TRUE (-1)
#define BASS_ASIO_FALSE 0

// Error codes.
#define BASS_ASIO_OK 0
#define BASS_ASIO_ERROR_MEM 1     // out of memory
#define BASS_ASIO_ERROR_DRIVER 3  // the driver could not be opened or failed
#define BASS_ASIO_ERROR_FORMAT 6  // sample format not supported
#define BASS_ASIO_ERROR_INIT 8    // no device is initialised
#define BASS_ASIO_ERROR_START \
  9                                  // wrong state: started, not started, or
                                     // called from inside a callback
#define BASS_ASIO_ERROR_ALREADY 14   // a device is already initialised
#define BASS_ASIO_ERROR_NOCHAN 18    // no channel is enabled
#define BASS_ASIO_ERROR_ILLPARAM 20  // an argument is out of range
#define BASS_ASIO_ERROR_DEVICE 23    // no such device
#define BASS_ASIO_ERROR_NOTAVAIL 37  // the device does not offer it
#define BASS_ASIO_ERROR_UNKNOWN 0xFFFFFFFFu

// BASS_ASIO_Init flags.
#define BASS_ASIO_THREAD 1  // calls from any thread reach the same device

// Sample formats.
#define BASS_ASIO_FORMAT_16BIT 16  // 16-bit integer
#define BASS_ASIO_FORMAT_32BIT 17  // 32-bit integer
#define BASS_ASIO_FORMAT_FLOAT 19  // 32-bit float, full scale 1.0

typedef struct {
  const char *name;    // 8-bit text, zero-terminated; may be null
  const char *driver;  // which driver serves the device
} BASS_ASIO_DEVICEINFO;

typedef struct {
  DWORD group;    // the channel this one is joined to, or the channel itself
  DWORD format;   // current sample format
  char name[32];  // 8-bit text, zero-terminated unless all 32 bytes are used
} BASS_ASIO_CHANNELINFO;

typedef struct {
  char name[32];  // device name, zero-terminated (may be cut short)
  DWORD version;
  DWORD inputs;
  DWORD outputs;
  DWORD bufmin;
  DWORD bufmax;
  DWORD bufpref;
  DWORD bufgran;  // read as signed: -1 means powers of two
  DWORD initflags;
} BASS_ASIO_INFO;

// Called once per buffer for each enabled channel with the channels joined to
// it, on a thread of the host. It must not call the functions below (they
// answer BASS_ASIO_ERROR_START there), except BASS_ASIO_ErrorGetCode. `buffer`
// holds `length` bytes, interleaved in join order. For outputs, the result is
// the number of bytes supplied; the rest of the buffer is played as silence.
// For inputs the result is ignored.
typedef DWORD(ASIOPROC)(BOOL input, DWORD channel, void *buffer, DWORD length,
                        void *user);

BOOL BASS_ASIO_GetDeviceInfo(DWORD device, BASS_ASIO_DEVICEINFO *info);
BOOL BASS_ASIO_Init(int device, DWORD flags);
BOOL BASS_ASIO_Free(void);
BOOL BASS_ASIO_Start(DWORD buflen, DWORD threads);
BOOL BASS_ASIO_Stop(void);  // returns when no callback can run any more
BOOL BASS_ASIO_ChannelGetInfo(BOOL input, DWORD channel,
                              BASS_ASIO_CHANNELINFO *info);
// A null proc disables the channel.
BOOL BASS_ASIO_ChannelEnable(BOOL input, DWORD channel, ASIOPROC *proc,
                             void *user);
// Joins `channel` to `channel2`, after the channels already joined to it;
// channel2 = -1 undoes the join.
BOOL BASS_ASIO_ChannelJoin(BOOL input, DWORD channel, int channel2);
BOOL BASS_ASIO_ChannelSetFormat(BOOL input, DWORD channel, DWORD format);
double BASS_ASIO_GetRate(void);          // 0 on failure
DWORD BASS_ASIO_GetLatency(BOOL input);  // frames; 0 on failure
BOOL BASS_ASIO_GetInfo(BASS_ASIO_INFO *info);
BOOL BASS_ASIO_ControlPanel(void);
DWORD BASS_ASIO_ErrorGetCode(void);

#ifdef __cplusplus
}
#endif
