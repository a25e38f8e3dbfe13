// The C entry points: argument conventions, and the barrier that keeps
// exceptions and calls from inside a callback out of the host.
#include "BassASIO.h"

#include <new>

#include "Dispatcher.h"
#include "ErrorState.h"
#include "Host.h"
#include "HostNotifier.h"

using quorvel::bassasio::Host;

namespace {

bool truth(BOOL value) { return value != 0; }

// Runs one host operation; `failure` is its answer when it cannot run.
template <typename Result, typename Operation>
Result guarded(Result failure, Operation operation) noexcept {
  // Stop would wait for the very cycle that calls it, and every operation
  // takes the host's lock, which an audio thread must never wait for.
  if (quorvel::bassasio::insideCycle() ||
      quorvel::bassasio::insideNotification())
    return quorvel::bassasio::fail(BASS_ASIO_ERROR_START, failure);
  // `Host::instance()` stays inside the try because its first call constructs the host. An
  // exception that got past here would end the process, since `guarded` is noexcept.
  try {
    return operation(Host::instance());
  } catch (const std::bad_alloc &) {
    return quorvel::bassasio::fail(BASS_ASIO_ERROR_MEM, failure);
  } catch (...) {
    return quorvel::bassasio::fail(BASS_ASIO_ERROR_UNKNOWN, failure);
  }
}

}  // namespace

extern "C" {

// The strings in `info` point into the host's device list, so they die when the list is dropped,
// as by BASS_ASIO_ListDevicesAgain.
BOOL BASS_ASIO_GetDeviceInfo(DWORD device, BASS_ASIO_DEVICEINFO *info) {
  return guarded(BOOL{0},
                 [&](Host &host) { return host.getDeviceInfo(device, info); });
}
// Frees the current device and drops the list; discovery runs again only when a later call needs
// the devices.
BOOL BASS_ASIO_ListDevicesAgain(void) {
  return guarded(BOOL{0}, [](Host &host) { return host.listDevicesAgain(); });
}
BOOL BASS_ASIO_Init(int device, DWORD flags) {
  return guarded(BOOL{0}, [&](Host &host) { return host.init(device, flags); });
}
BOOL BASS_ASIO_Free(void) {
  return guarded(BOOL{0}, [](Host &host) { return host.free(); });
}
// A `buflen` of 0 asks for the driver's preferred size; the host ignores `threads`.
BOOL BASS_ASIO_Start(DWORD buflen, DWORD threads) {
  return guarded(BOOL{0},
                 [&](Host &host) { return host.start(buflen, threads); });
}
BOOL BASS_ASIO_Stop(void) {
  return guarded(BOOL{0}, [](Host &host) { return host.stop(); });
}
BOOL BASS_ASIO_ChannelGetInfo(BOOL input, DWORD channel,
                              BASS_ASIO_CHANNELINFO *info) {
  return guarded(BOOL{0}, [&](Host &host) {
    return host.channelGetInfo(truth(input), channel, info);
  });
}
// Start copies the channel setup into its dispatcher, so enabling, joining and setting formats are
// refused until Stop.
BOOL BASS_ASIO_ChannelEnable(BOOL input, DWORD channel, ASIOPROC *proc,
                             void *user) {
  return guarded(BOOL{0}, [&](Host &host) {
    return host.channelEnable(truth(input), channel, proc, user);
  });
}
BOOL BASS_ASIO_ChannelJoin(BOOL input, DWORD channel, int channel2) {
  return guarded(BOOL{0}, [&](Host &host) {
    return host.channelJoin(truth(input), channel, channel2);
  });
}
BOOL BASS_ASIO_ChannelSetFormat(BOOL input, DWORD channel, DWORD format) {
  return guarded(BOOL{0}, [&](Host &host) {
    return host.channelSetFormat(truth(input), channel, format);
  });
}
// `Result` is deduced from the first argument alone: with a plain 0 the rate would pass through
// int, and 44100.5 would come back as 44100.
double BASS_ASIO_GetRate(void) {
  return guarded(0.0, [](Host &host) { return host.getRate(); });
}
// 0 can also be a success, as the host raises negative latencies to 0; the error code tells the
// two apart.
DWORD BASS_ASIO_GetLatency(BOOL input) {
  return guarded(DWORD{0},
                 [&](Host &host) { return host.getLatency(truth(input)); });
}
BOOL BASS_ASIO_GetInfo(BASS_ASIO_INFO *info) {
  return guarded(BOOL{0}, [&](Host &host) { return host.getInfo(info); });
}
BOOL BASS_ASIO_ControlPanel(void) {
  return guarded(BOOL{0}, [](Host &host) { return host.controlPanel(); });
}
// Bypasses `guarded`, which inside a callback would overwrite the very code being asked for. It
// reads only the thread's own state and takes no lock.
DWORD BASS_ASIO_ErrorGetCode(void) { return quorvel::bassasio::lastError(); }
const char *BASS_ASIO_ErrorGetReason(void) {
  return quorvel::bassasio::lastErrorReason();
}
BOOL BASS_ASIO_SetNotify(ASIONOTIFYPROC *proc, void *user) {
  return guarded(BOOL{0},
                 [&](Host &host) { return host.setNotify(proc, user); });
}
// Once a driver call misses its deadline the host drops the device, so this then fails with
// BASS_ASIO_ERROR_INIT.
BOOL BASS_ASIO_GetStatus(BASS_ASIO_STATUS *status) {
  return guarded(BOOL{0}, [&](Host &host) { return host.getStatus(status); });
}
BOOL BASS_ASIO_SettingGetInfo(DWORD index, BASS_ASIO_SETTINGINFO *info) {
  return guarded(BOOL{0},
                 [&](Host &host) { return host.settingGetInfo(index, info); });
}
// `size` includes the terminator: with 4, "48000" arrives as "480".
BOOL BASS_ASIO_SettingGetChoice(DWORD index, DWORD choice, char *text,
                                DWORD size) {
  return guarded(BOOL{0}, [&](Host &host) {
    return host.settingGetChoice(index, choice, text, size);
  });
}
DWORD BASS_ASIO_SettingSet(const char *id, const char *value) {
  return guarded(DWORD{0},
                 [&](Host &host) { return host.settingSet(id, value); });
}
// Success means the value was stored; a listed driver may still have refused it.
BOOL BASS_ASIO_SetDriverDefault(const char *driver, const char *id,
                                const char *value) {
  return guarded(BOOL{0}, [&](Host &host) {
    return host.setDriverDefault(driver, id, value);
  });
}
// The presenter runs inside BASS_ASIO_ControlPanel with the host's lock released, so it can call
// the settings functions.
BOOL BASS_ASIO_SetPanelPresenter(ASIOPANELPROC *proc, void *user) {
  return guarded(
      BOOL{0}, [&](Host &host) { return host.setPanelPresenter(proc, user); });
}

}  // extern "C"
