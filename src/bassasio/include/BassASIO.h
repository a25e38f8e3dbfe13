// The ASIO host: one current device for the whole process, reached through a
// small C API. Booleans are -1 (true) and 0 (false); any non-zero argument
// counts as true. Every failure answers with a zero result and leaves a code
// for BASS_ASIO_ErrorGetCode (kept per calling thread).
#pragma once

#include "CApiTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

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
  const char *driver;  // which driver serves the device, by its type id
                       // ("virtual", "jack", ...)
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
// Frees the current device and forgets the list: the next call that needs
// it lists the devices anew, so servers started or stopped since are found.
// The name and driver texts the old list gave out are no longer valid.
BOOL BASS_ASIO_ListDevicesAgain(void);
BOOL BASS_ASIO_Init(int device, DWORD flags);
BOOL BASS_ASIO_Free(void);
// On failure BASS_ASIO_ErrorGetReason says why, where the driver knows.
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
double BASS_ASIO_GetRate(void);  // 0 on failure
// Frames, also for a direction with no channel enabled (what a channel of
// it would have). 0 on failure, with the error code set; 0 with
// BASS_ASIO_OK is a device that reports no delay at all.
DWORD BASS_ASIO_GetLatency(BOOL input);
BOOL BASS_ASIO_GetInfo(BASS_ASIO_INFO *info);
// Opens the current device's settings panel through the presenter the
// application installed, and returns when it is closed. NOTAVAIL without a
// presenter or when the device has no settings.
BOOL BASS_ASIO_ControlPanel(void);
DWORD BASS_ASIO_ErrorGetCode(void);
// A few words a driver gave beside the last error code of this thread
// ("device busy", "no server", "server name too long", "not responding"),
// or, after the BASS_ASIO_GetDeviceInfo that ends the list, why a kind of
// device that could be there is not listed (a JACK server name refused),
// zero-terminated and never null; "" when it gave none. Valid for the life
// of the process.
const char *BASS_ASIO_ErrorGetReason(void);

// What happened to the current device, delivered on a thread of the host
// (never a callback's), outside the host's lock. It should only take note
// (post a message to the application's own thread): the functions of this
// header answer BASS_ASIO_ERROR_START there, but BASS_ASIO_ErrorGetCode.
#define BASS_ASIO_NOTIFY_RESET 2  // a Stop and Start would change the device
#define BASS_ASIO_NOTIFY_LOST 16  // the device stopped by itself
#define BASS_ASIO_NOTIFY_XRUN 32  // the xrun count went up
// What BASS_ASIO_GetLatency answers changed (a driver's figures may settle
// only some time after Start).
#define BASS_ASIO_NOTIFY_LATENCY 64
typedef void(ASIONOTIFYPROC)(DWORD notify, void *user);
// A null proc turns notifications off. Kept across Init and Free.
BOOL BASS_ASIO_SetNotify(ASIONOTIFYPROC *proc, void *user);

typedef struct {
  DWORD started;         // BASS_ASIO_TRUE while started
  DWORD lost;            // BASS_ASIO_TRUE once the device stopped by itself
  DWORD xruns;           // overruns and underruns since Init
  DWORD frames;          // the size cycles run at, 0 when not started
  char reason[64];       // why it was lost or needs a reset, or empty
  DWORD resets;          // resets the device asked for since Init
  DWORD latencyChanges;  // BASS_ASIO_NOTIFY_LATENCY posts since Init
} BASS_ASIO_STATUS;
BOOL BASS_ASIO_GetStatus(BASS_ASIO_STATUS *status);

// Driver settings of the current device. Values are text: a choice's own
// text, a number in C-locale decimal ("12.37"), or free text. With no
// device current, these and the settings panel reach the device whose Init
// failed last, until the next Init or Free: a setting may be why it failed.
#define BASS_ASIO_SETTING_CHOICE 0
#define BASS_ASIO_SETTING_NUMBER 1
#define BASS_ASIO_SETTING_TEXT 2
#define BASS_ASIO_SETTING_FIGURE 3  // read-only, may change while started
typedef struct {
  char id[32];            // stable identifier, zero-terminated
  char label[64];         // as shown, zero-terminated (may be cut short)
  DWORD kind;             // BASS_ASIO_SETTING_*
  char value[256];        // current value, zero-terminated (may be cut short)
  DWORD choices;          // number of choices (CHOICE)
  double min, max, step;  // NUMBER
} BASS_ASIO_SETTINGINFO;
// ILLPARAM past the last setting.
BOOL BASS_ASIO_SettingGetInfo(DWORD index, BASS_ASIO_SETTINGINFO *info);
// The text of choice `choice` of setting `index`, zero-terminated, cut to
// `size` bytes.
BOOL BASS_ASIO_SettingGetChoice(DWORD index, DWORD choice, char *text,
                                DWORD size);
#define BASS_ASIO_APPLIED_NOW 1
#define BASS_ASIO_APPLIED_NEXTSTART 2  // also notified as a reset
// Stored; takes effect when the devices are listed again: after
// BASS_ASIO_ListDevicesAgain, or the next time the program runs.
#define BASS_ASIO_APPLIED_NEXTLISTING 3
// BASS_ASIO_APPLIED_* or 0 (ILLPARAM: unknown id, read-only or bad value).
DWORD BASS_ASIO_SettingSet(const char *id, const char *value);
// A value for setting `id` of every device of driver type `driver` (as
// BASS_ASIO_DEVICEINFO names it), applied to devices when they are listed and
// to the current device at once; needs no Init. Stored values stay for the
// process.
BOOL BASS_ASIO_SetDriverDefault(const char *driver, const char *id,
                                const char *value);

// Shows the settings panel of the current device; `title` is the device's
// name. Called on the thread that called BASS_ASIO_ControlPanel, outside the
// host's lock, so the panel may call the functions above; returns when it
// is closed.
typedef BOOL(ASIOPANELPROC)(const char *title, void *user);
BOOL BASS_ASIO_SetPanelPresenter(ASIOPANELPROC *proc, void *user);

#ifdef __cplusplus
}
#endif
