// The one current device of the process and what is set up on it. Every
// operation runs under one lock on the caller's thread; the driver's cycle
// thread only ever sees the Dispatcher, which is fixed while it runs.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BassASIO.h"
#include "ChannelGroups.h"
#include "Dispatcher.h"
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

 private:
  struct Device {
    std::unique_ptr<Driver> driver;
    std::string name;
    std::string type;
  };

  void listDevicesOnce();
  // The device whose settings the setting calls and the panel reach: the
  // current one, or else the one whose Init failed last. Null if neither.
  Driver *settingsDriver() const;
  void releaseCurrent();
  void stopRunning();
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
  DriverDiscovery discovery_;
  bool listed_ = false;
  std::vector<Device> devices_;

  Driver *current_ = nullptr;
  Driver *failedInit_ = nullptr;
  DWORD initFlags_ = 0;
  ChannelSetup inputs_, outputs_;
  std::unique_ptr<Dispatcher> dispatcher_;  // set while started
  int startedFrames_ = 0;                   // the buffer length of Start

  ASIOPANELPROC *panelPresenter_ = nullptr;
  void *panelUser_ = nullptr;

  HostEvents events_;
  // Last, so it stops before what it reads goes.
  HostNotifier notifier_{events_};
};

}  // namespace quorvel::bassasio
