// The one current device of the process and what is set up on it. Every
// operation runs under one lock on the caller's thread; the driver's cycle
// thread only ever sees the Dispatcher, which is fixed while it runs. A
// driver call that may wait on a server or device runs with a deadline: one
// that misses it ends the session as if the device had gone.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BassASIO.h"
#include "ChannelGroups.h"
#include "DeadlineRunner.h"
#include "Dispatcher.h"
#include "DriverDefaults.h"
#include "DriverRegistry.h"
#include "HostEvents.h"
#include "HostNotifier.h"

namespace quorvel::bassasio {

class Host {
 public:
  static Host &instance();
  // Stops and releases a device still in use when the process ends.
  ~Host();

  BOOL getDeviceInfo(DWORD device, BASS_ASIO_DEVICEINFO *info);
  BOOL listDevicesAgain();
  BOOL init(int device, DWORD flags);
  BOOL free();
  BOOL start(DWORD bufferLength, DWORD threads);
  BOOL stop();
  BOOL channelGetInfo(bool input, DWORD channel, BASS_ASIO_CHANNELINFO *info);
  BOOL channelEnable(bool input, DWORD channel, ASIOPROC *proc, void *user);
  BOOL channelJoin(bool input, DWORD channel, int target);
  BOOL channelSetFormat(bool input, DWORD channel, DWORD format);
  double getRate();
  DWORD getLatency(bool input);
  BOOL getInfo(BASS_ASIO_INFO *info);
  BOOL controlPanel();
  BOOL setNotify(ASIONOTIFYPROC *proc, void *user);
  BOOL getStatus(BASS_ASIO_STATUS *status);
  BOOL settingGetInfo(DWORD index, BASS_ASIO_SETTINGINFO *info);
  BOOL settingGetChoice(DWORD index, DWORD choice, char *text, DWORD size);
  DWORD settingSet(const char *id, const char *value);
  BOOL setDriverDefault(const char *driver, const char *id, const char *value);
  BOOL setPanelPresenter(ASIOPANELPROC *proc, void *user);

  void setDiscovery(DriverDiscovery discovery);
  void forgetDriverDefaults();

 private:
  struct Device {
    std::unique_ptr<Driver> driver;
    std::string name;
    std::string type;
    // One per device: a call of it that missed its deadline holds up only
    // that device.
    std::unique_ptr<drivers::DeadlineRunner> calls =
        std::make_unique<drivers::DeadlineRunner>();
  };

  void listDevicesOnce();
  // Drops the list; a driver with a call still running is left to it.
  void forgetDevices();
  // The device whose settings the setting calls and the panel reach: the
  // current one, or else the one whose Init failed last. Null if neither.
  Driver *settingsDriver() const;
  void releaseCurrent();
  void stopRunning();
  // Runs a call of the current device within `deadline`; false if it
  // missed it, which ends the session (abandonCurrent). The late call then
  // closes the device itself once it returns; `keep` lives until then.
  bool callCurrent(std::function<void()> call,
                   std::chrono::milliseconds deadline,
                   std::shared_ptr<const void> keep = {});
  // The current device stopped answering: reported lost and given up,
  // without a further call into its driver.
  void abandonCurrent();
  // The setup of one direction of the current device, or null (error set)
  // if no device is initialised or the channel does not exist.
  ChannelSetup *channelsFor(bool input, DWORD channel);
  // As channelsFor, and also refused while the device runs.
  ChannelSetup *channelsToChange(bool input, DWORD channel);
  int resolveBufferLength(DWORD requested) const;
  // The current device's setting at `index`, or null (error set).
  const Setting *settingAt(const std::vector<Setting> &settings,
                           DWORD index) const;

  std::mutex mutex_;
  DriverDefaults defaults_;
  DriverDiscovery discovery_;
  bool listed_ = false;
  std::vector<Device> devices_;

  // Why the list holds no device of a kind that could be there, or null.
  const char *listingRemark_ = nullptr;

  Driver *current_ = nullptr;
  drivers::DeadlineRunner *currentCalls_ = nullptr;
  // For every call of the current device but open: a few of its cycles.
  std::chrono::milliseconds callDeadline_{drivers::kCallDeadline};
  Driver *failedInit_ = nullptr;
  DWORD initFlags_ = 0;
  ChannelSetup inputs_, outputs_;
  std::shared_ptr<Dispatcher> dispatcher_;  // set while started
  int startedFrames_ = 0;                   // the buffer length of Start

  ASIOPANELPROC *panelPresenter_ = nullptr;
  void *panelUser_ = nullptr;
  // A driver's own panel is open, outside the lock: nothing may free or
  // replace the driver under it.
  bool ownPanelOpen_ = false;

  HostEvents events_;
  // Last, so it stops before what it reads goes.
  HostNotifier notifier_{events_};
};

}  // namespace quorvel::bassasio
