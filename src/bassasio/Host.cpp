#include "Host.h"

#include <algorithm>
#include <cstring>

#include "BlockLimits.h"
#include "BufferGrid.h"
#include "DriverDefaults.h"
#include "ErrorState.h"
#include "ListingRemark.h"
#include "MachineDevices.h"

namespace quorvel::bassasio {
namespace {

constexpr DWORD kKnownInitFlags = BASS_ASIO_THREAD;
constexpr DWORD kAsioVersion = 2;
// Far beyond any sound card's buffer; keeps byte counts within 32 bits.
constexpr int kMaxFrames = kMaxBlockFrames;
// A driver call that missed its deadline.
constexpr const char *kNotResponding = "not responding";

using drivers::DeadlineRunner;

// Copies at most `size` bytes of `text`, zero-filling the rest; a text of
// `size` bytes or more keeps no terminator when `terminate` is false.
void copyName(char *field, size_t size, const std::string &text,
              bool terminate) {
  std::memset(field, 0, size);
  const size_t room = terminate ? size - 1 : size;
  std::memcpy(field, text.data(), std::min(room, text.size()));
}

// One flag per channel: whether an enabled group uses it. (A vector<bool>
// has no storage to hand a driver as a span.)
std::shared_ptr<bool[]> activeChannels(const std::vector<ChannelGroup> &groups,
                                       int channelCount) {
  auto active = std::make_shared<bool[]>(size_t(channelCount));
  for (const ChannelGroup &group : groups)
    for (int channel : group.channels) active[size_t(channel)] = true;
  return active;
}

// Never destroyed, and reachable, so a late call never meets a freed driver
// and the leak checker sees nothing lost.
std::vector<std::unique_ptr<Driver>> &driversInLateCalls() {
  static auto *kept = new std::vector<std::unique_ptr<Driver>>();
  return *kept;
}

}  // namespace

Host &Host::instance() {
  static Host host;
  return host;
}

Host::~Host() {
  std::lock_guard lock(mutex_);
  releaseCurrent();
  forgetDevices();
}

void Host::forgetDevices() {
  for (Device &device : devices_) {
    // Letting go of what its listing kept (a client on a server that may
    // not answer) is the one part of a driver's end that may wait.
    Driver &driver = *device.driver;
    const bool letGo =
        !device.calls->busy() &&
        device.calls->run([driver = &driver] { driver->releaseListing(); },
                          drivers::kCallDeadline) ==
            DeadlineRunner::Outcome::returned;
    // A driver still inside a late call is in use by that call's thread;
    // it goes with the process.
    if (!letGo) driversInLateCalls().push_back(std::move(device.driver));
  }
  devices_.clear();
}

void Host::listDevicesOnce() {
  if (listed_) return;
  listed_ = true;
  (void)takeListingRemark();  // one made by a listing of no host's
  DriverList drivers = discovery_ ? discovery_() : discoverDrivers(defaults_);
  listingRemark_ = takeListingRemark();
  for (auto &driver : drivers) {
    if (!driver) continue;
    driver->attach(events_);
    std::string type = driver->typeId();
    for (const auto &[id, value] : defaults_.of(type))
      driver->applySetting(id, value);
    std::string name = driver->name();
    devices_.push_back({std::move(driver), std::move(name), std::move(type)});
  }
}

void Host::setDiscovery(DriverDiscovery discovery) {
  std::lock_guard lock(mutex_);
  releaseCurrent();
  forgetDevices();
  listed_ = false;
  discovery_ = std::move(discovery);
  failedInit_ = nullptr;
}

void Host::forgetDriverDefaults() {
  std::lock_guard lock(mutex_);
  defaults_ = DriverDefaults{};
}

Driver *Host::settingsDriver() const {
  return current_ ? current_ : failedInit_;
}

BOOL Host::getDeviceInfo(DWORD device, BASS_ASIO_DEVICEINFO *info) {
  std::lock_guard lock(mutex_);
  if (!info) return fail<BOOL>(BASS_ASIO_ERROR_ILLPARAM);
  listDevicesOnce();
  if (device >= devices_.size())
    return failBecause<BOOL>(BASS_ASIO_ERROR_DEVICE, listingRemark_);
  info->name = devices_[device].name.c_str();
  info->driver = devices_[device].type.c_str();
  return succeed(BASS_ASIO_TRUE);
}

BOOL Host::listDevicesAgain() {
  std::lock_guard lock(mutex_);
  releaseCurrent();
  forgetDevices();
  listed_ = false;
  failedInit_ = nullptr;
  return succeed(BASS_ASIO_TRUE);
}

BOOL Host::init(int device, DWORD flags) {
  std::lock_guard lock(mutex_);
  if (current_) return fail<BOOL>(BASS_ASIO_ERROR_ALREADY);
  if (ownPanelOpen_) return fail<BOOL>(BASS_ASIO_ERROR_START);
  if (flags & ~kKnownInitFlags) return fail<BOOL>(BASS_ASIO_ERROR_ILLPARAM);
  listDevicesOnce();
  if (device == -1) device = 0;  // the default device is the first
  if (device < 0 || size_t(device) >= devices_.size())
    return fail<BOOL>(BASS_ASIO_ERROR_DEVICE);
  Device &entry = devices_[size_t(device)];
  Driver &driver = *entry.driver;
  // Letting go may close a client on a server that does not answer.
  for (Device &other : devices_) {
    if (other.driver.get() == &driver) continue;
    Driver &listed = *other.driver;
    other.calls->run([listed = &listed] { listed->releaseListing(); },
                     drivers::kCallDeadline);
  }
  events_.reset();
  // The device's previous close may still be under way (a server that
  // takes clients up once per long cycle): the open waits for it, as long
  // as the driver says such a call may take, rather than failing.
  entry.calls->waitUntilIdle(driver.lateCallWait());
  auto opened = std::make_shared<bool>(false);
  const DeadlineRunner::Outcome outcome =
      entry.calls->run([driver = &driver, opened] { *opened = driver->open(); },
                       driver.openDeadline(),
                       [driver = &driver, opened] {
                         if (*opened) driver->close();
                       });
  // A driver still inside its late open is not to be touched: no settings
  // are reached through it.
  if (outcome != DeadlineRunner::Outcome::returned) {
    failedInit_ = nullptr;
    return failBecause<BOOL>(BASS_ASIO_ERROR_DRIVER, kNotResponding);
  }
  if (!*opened) {
    failedInit_ = &driver;
    return failBecause<BOOL>(BASS_ASIO_ERROR_DRIVER, driver.openFailure());
  }
  failedInit_ = nullptr;
  current_ = &driver;
  currentCalls_ = entry.calls.get();
  callDeadline_ = drivers::callDeadline(driver.bufferSizes().preferred,
                                        driver.sampleRate());
  initFlags_ = flags;
  inputs_ = ChannelSetup(driver.channelCount(Direction::input));
  outputs_ = ChannelSetup(driver.channelCount(Direction::output));
  return succeed(BASS_ASIO_TRUE);
}

bool Host::callCurrent(std::function<void()> call,
                       std::chrono::milliseconds deadline,
                       std::shared_ptr<const void> keep) {
  Driver &driver = *current_;
  // Cycles may run until the late close: their handler lives until then.
  // Calls capture the driver by pointer: a late one outlives this frame.
  const DeadlineRunner::Outcome outcome = currentCalls_->run(
      std::move(call), deadline,
      [driver = &driver, keep,
       handler = std::shared_ptr<const void>(dispatcher_)] {
        driver->close();  // stops it first, if it started after all
      });
  if (outcome == DeadlineRunner::Outcome::returned) return true;
  abandonCurrent();
  return false;
}

void Host::abandonCurrent() {
  events_.deviceLost(kNotResponding);
  dispatcher_.reset();  // the late call holds it while cycles may run
  current_ = nullptr;
  currentCalls_ = nullptr;
  inputs_ = ChannelSetup();
  outputs_ = ChannelSetup();
}

void Host::stopRunning() {
  if (!dispatcher_) return;
  // The cycles' handler lives until stop() has returned, however late.
  std::shared_ptr<Dispatcher> handler = std::move(dispatcher_);
  Driver &driver = *current_;
  callCurrent([driver = &driver] { driver->stop(); }, callDeadline_, handler);
  events_.setCycling(false);
}

void Host::releaseCurrent() {
  if (!current_) return;
  stopRunning();
  if (current_) {
    Driver &driver = *current_;
    // Nothing is left to undo if even this comes late.
    currentCalls_->run([driver = &driver] { driver->close(); }, callDeadline_);
  }
  current_ = nullptr;
  currentCalls_ = nullptr;
  inputs_ = ChannelSetup();
  outputs_ = ChannelSetup();
}

BOOL Host::free() {
  std::lock_guard lock(mutex_);
  if (ownPanelOpen_) return fail<BOOL>(BASS_ASIO_ERROR_START);
  failedInit_ = nullptr;
  if (!current_) return fail<BOOL>(BASS_ASIO_ERROR_INIT);
  releaseCurrent();
  return succeed(BASS_ASIO_TRUE);
}

int Host::resolveBufferLength(DWORD requested) const {
  const BufferSizes sizes = current_->bufferSizes();
  // 0 asks for the preferred size, which must be one the driver offers as
  // well: drivers are only ever asked for sizes within their own figures.
  // Wide enough that a far negative minimum cannot overflow the steps.
  const long long frames =
      requested == 0
          ? static_cast<long long>(sizes.preferred)
          : static_cast<long long>(std::min<DWORD>(requested, kMaxFrames + 1));
  if (!offersBufferSize(sizes.minimum, std::min(sizes.maximum, kMaxFrames),
                        sizes.granularity, frames))
    return 0;
  return int(frames);
}

BOOL Host::start(DWORD bufferLength, DWORD /*threads: one driver thread*/) {
  std::lock_guard lock(mutex_);
  if (!current_) return fail<BOOL>(BASS_ASIO_ERROR_INIT);
  if (dispatcher_) return fail<BOOL>(BASS_ASIO_ERROR_START);
  const int frames = resolveBufferLength(bufferLength);
  if (frames <= 0) return fail<BOOL>(BASS_ASIO_ERROR_ILLPARAM);
  std::vector<ChannelGroup> inputGroups = inputs_.groups();
  std::vector<ChannelGroup> outputGroups = outputs_.groups();
  if (inputGroups.empty() && outputGroups.empty())
    return fail<BOOL>(BASS_ASIO_ERROR_NOCHAN);

  // Shared with the call: a start that comes late still reads the flags,
  // and its cycles use the handler until the device is closed.
  const std::shared_ptr<bool[]> inputFlags =
      activeChannels(inputGroups, inputs_.count());
  const std::shared_ptr<bool[]> outputFlags =
      activeChannels(outputGroups, outputs_.count());
  const int longestCycle =
      std::clamp(current_->maximumCycleFrames(frames), frames, kMaxFrames);
  auto dispatcher = std::make_shared<Dispatcher>(
      std::move(inputGroups), std::move(outputGroups), longestCycle);
  StreamRequest request{
      frames,
      {inputFlags.get(), size_t(inputs_.count())},
      {outputFlags.get(), size_t(outputs_.count())},
  };
  auto started = std::make_shared<bool>(false);
  Driver &driver = *current_;
  // Stop waits for cycles of the size started at.
  callDeadline_ = drivers::callDeadline(frames, driver.sampleRate());
  // Before the first cycle can post: from then on only polls see the news.
  events_.setCycling(true);
  if (!callCurrent(
          [driver = &driver, request, inputFlags, outputFlags, dispatcher,
           started] { *started = driver->start(request, *dispatcher); },
          callDeadline_, dispatcher)) {
    events_.setCycling(false);
    return failBecause<BOOL>(BASS_ASIO_ERROR_DRIVER, kNotResponding);
  }
  if (!*started) {
    events_.setCycling(false);
    return failBecause<BOOL>(BASS_ASIO_ERROR_DRIVER, driver.startFailure());
  }
  dispatcher_ = std::move(dispatcher);
  startedFrames_ = frames;
  return succeed(BASS_ASIO_TRUE);
}

BOOL Host::stop() {
  std::lock_guard lock(mutex_);
  if (!current_) return fail<BOOL>(BASS_ASIO_ERROR_INIT);
  if (!dispatcher_) return fail<BOOL>(BASS_ASIO_ERROR_START);
  stopRunning();
  return succeed(BASS_ASIO_TRUE);
}

ChannelSetup *Host::channelsFor(bool input, DWORD channel) {
  if (!current_) return fail<ChannelSetup *>(BASS_ASIO_ERROR_INIT);
  ChannelSetup &setup = input ? inputs_ : outputs_;
  if (!setup.exists(channel))
    return fail<ChannelSetup *>(BASS_ASIO_ERROR_ILLPARAM);
  return &setup;
}

ChannelSetup *Host::channelsToChange(bool input, DWORD channel) {
  ChannelSetup *setup = channelsFor(input, channel);
  if (setup && dispatcher_) return fail<ChannelSetup *>(BASS_ASIO_ERROR_START);
  return setup;
}

BOOL Host::channelGetInfo(bool input, DWORD channel,
                          BASS_ASIO_CHANNELINFO *info) {
  std::lock_guard lock(mutex_);
  if (!info) return fail<BOOL>(BASS_ASIO_ERROR_ILLPARAM);
  ChannelSetup *setup = channelsFor(input, channel);
  if (!setup) return BASS_ASIO_FALSE;
  info->group = setup->groupOf(channel);
  info->format = setup->formatOf(channel);
  const Direction direction = input ? Direction::input : Direction::output;
  copyName(info->name, sizeof info->name,
           current_->channelName(direction, int(channel)), false);
  return succeed(BASS_ASIO_TRUE);
}

BOOL Host::channelEnable(bool input, DWORD channel, ASIOPROC *proc,
                         void *user) {
  std::lock_guard lock(mutex_);
  ChannelSetup *setup = channelsToChange(input, channel);
  if (!setup) return BASS_ASIO_FALSE;
  setup->enable(channel, proc, user);
  return succeed(BASS_ASIO_TRUE);
}

BOOL Host::channelJoin(bool input, DWORD channel, int target) {
  std::lock_guard lock(mutex_);
  ChannelSetup *setup = channelsToChange(input, channel);
  if (!setup) return BASS_ASIO_FALSE;
  if (target == -1) {
    setup->unjoin(channel);
  } else if (target < 0 || !setup->exists(DWORD(target)) ||
             !setup->join(channel, DWORD(target))) {
    return fail<BOOL>(BASS_ASIO_ERROR_ILLPARAM);
  }
  return succeed(BASS_ASIO_TRUE);
}

BOOL Host::channelSetFormat(bool input, DWORD channel, DWORD format) {
  std::lock_guard lock(mutex_);
  ChannelSetup *setup = channelsToChange(input, channel);
  if (!setup) return BASS_ASIO_FALSE;
  if (!codecFor(format)) return fail<BOOL>(BASS_ASIO_ERROR_FORMAT);
  setup->setFormat(channel, format);
  return succeed(BASS_ASIO_TRUE);
}

double Host::getRate() {
  std::lock_guard lock(mutex_);
  if (!current_) return fail<double>(BASS_ASIO_ERROR_INIT, 0.0);
  return succeed(current_->sampleRate());
}

DWORD Host::getLatency(bool input) {
  std::lock_guard lock(mutex_);
  if (!current_) return fail<DWORD>(BASS_ASIO_ERROR_INIT);
  const int frames = dispatcher_ ? current_->currentCycleFrames(startedFrames_)
                                 : current_->bufferSizes().preferred;
  const int latency =
      current_->latency(input ? Direction::input : Direction::output, frames);
  return succeed(DWORD(std::max(latency, 0)));
}

BOOL Host::getInfo(BASS_ASIO_INFO *info) {
  std::lock_guard lock(mutex_);
  if (!info) return fail<BOOL>(BASS_ASIO_ERROR_ILLPARAM);
  if (!current_) return fail<BOOL>(BASS_ASIO_ERROR_INIT);
  const BufferSizes sizes = current_->bufferSizes();
  copyName(info->name, sizeof info->name, current_->name(), true);
  info->version = kAsioVersion;
  info->inputs = DWORD(inputs_.count());
  info->outputs = DWORD(outputs_.count());
  info->bufmin = DWORD(sizes.minimum);
  info->bufmax = DWORD(sizes.maximum);
  info->bufpref = DWORD(sizes.preferred);
  info->bufgran = DWORD(sizes.granularity);
  info->initflags = initFlags_;
  return succeed(BASS_ASIO_TRUE);
}

BOOL Host::controlPanel() {
  std::unique_lock lock(mutex_);
  Driver *driver = settingsDriver();
  if (!driver) return fail<BOOL>(BASS_ASIO_ERROR_INIT);
  if (ownPanelOpen_) return fail<BOOL>(BASS_ASIO_ERROR_START);
  if (driver->hasOwnPanel()) {
    // A driver's own panel is often modal and returns only once the user
    // closes it: not under the lock, which would hold every other call for
    // as long, and with nothing freeing the driver meanwhile.
    ownPanelOpen_ = true;
    lock.unlock();
    const bool shown = driver->showOwnPanel();
    lock.lock();
    ownPanelOpen_ = false;
    return shown ? succeed(BASS_ASIO_TRUE)
                 : fail<BOOL>(BASS_ASIO_ERROR_NOTAVAIL);
  }
  if (!panelPresenter_ || driver->settings().empty())
    return fail<BOOL>(BASS_ASIO_ERROR_NOTAVAIL);
  ASIOPANELPROC *presenter = panelPresenter_;
  void *user = panelUser_;
  const std::string title = driver->name();
  // The panel reads and changes settings through the calls above, and runs
  // for as long as the user keeps it open.
  lock.unlock();
  presenter(title.c_str(), user);
  return succeed(BASS_ASIO_TRUE);
}

BOOL Host::setNotify(ASIONOTIFYPROC *proc, void *user) {
  notifier_.setProc(proc, user);
  return succeed(BASS_ASIO_TRUE);
}

BOOL Host::getStatus(BASS_ASIO_STATUS *status) {
  std::lock_guard lock(mutex_);
  if (!status) return fail<BOOL>(BASS_ASIO_ERROR_ILLPARAM);
  if (!current_) return fail<BOOL>(BASS_ASIO_ERROR_INIT);
  status->started = dispatcher_ ? BASS_ASIO_TRUE : BASS_ASIO_FALSE;
  status->lost = events_.lost() ? BASS_ASIO_TRUE : BASS_ASIO_FALSE;
  status->xruns = events_.xrunCount();
  status->frames =
      dispatcher_ ? DWORD(current_->currentCycleFrames(startedFrames_)) : 0;
  copyName(status->reason, sizeof status->reason, events_.reason(), true);
  status->resets = events_.resetsPosted();
  status->latencyChanges = events_.latencyChanges();
  return succeed(BASS_ASIO_TRUE);
}

const Setting *Host::settingAt(const std::vector<Setting> &settings,
                               DWORD index) const {
  if (index >= settings.size())
    return fail<const Setting *>(BASS_ASIO_ERROR_ILLPARAM);
  return &settings[index];
}

BOOL Host::settingGetInfo(DWORD index, BASS_ASIO_SETTINGINFO *info) {
  std::lock_guard lock(mutex_);
  if (!info) return fail<BOOL>(BASS_ASIO_ERROR_ILLPARAM);
  Driver *driver = settingsDriver();
  if (!driver) return fail<BOOL>(BASS_ASIO_ERROR_INIT);
  const std::vector<Setting> settings = driver->settings();
  const Setting *setting = settingAt(settings, index);
  if (!setting) return BASS_ASIO_FALSE;
  copyName(info->id, sizeof info->id, setting->id, true);
  copyName(info->label, sizeof info->label, setting->label, true);
  info->kind = DWORD(setting->kind);
  copyName(info->value, sizeof info->value, setting->value, true);
  info->choices = DWORD(setting->choices.size());
  info->min = setting->minimum;
  info->max = setting->maximum;
  info->step = setting->step;
  return succeed(BASS_ASIO_TRUE);
}

BOOL Host::settingGetChoice(DWORD index, DWORD choice, char *text, DWORD size) {
  std::lock_guard lock(mutex_);
  if (!text || size == 0) return fail<BOOL>(BASS_ASIO_ERROR_ILLPARAM);
  Driver *driver = settingsDriver();
  if (!driver) return fail<BOOL>(BASS_ASIO_ERROR_INIT);
  const std::vector<Setting> settings = driver->settings();
  const Setting *setting = settingAt(settings, index);
  if (!setting) return BASS_ASIO_FALSE;
  if (choice >= setting->choices.size())
    return fail<BOOL>(BASS_ASIO_ERROR_ILLPARAM);
  copyName(text, size, setting->choices[choice], true);
  return succeed(BASS_ASIO_TRUE);
}

DWORD Host::settingSet(const char *id, const char *value) {
  std::lock_guard lock(mutex_);
  if (!id || !value) return fail<DWORD>(BASS_ASIO_ERROR_ILLPARAM);
  Driver *driver = settingsDriver();
  if (!driver) return fail<DWORD>(BASS_ASIO_ERROR_INIT);
  const unsigned resetsBefore = events_.resetsPosted();
  // A JACK buffer size goes to the server, which may not answer; a device
  // that is not open passes nothing on.
  auto applied = std::make_shared<SettingApplied>(SettingApplied::refused);
  if (driver != current_) {
    *applied = driver->applySetting(id, value);
  } else if (!callCurrent(
                 [driver, applied, idText = std::string(id),
                  valueText = std::string(value)] {
                   *applied = driver->applySetting(idText, valueText);
                 },
                 callDeadline_)) {
    return failBecause<DWORD>(BASS_ASIO_ERROR_DRIVER, kNotResponding);
  }
  switch (*applied) {
    case SettingApplied::now:
      return succeed(DWORD{BASS_ASIO_APPLIED_NOW});
    case SettingApplied::nextStart:
      // Announced once: by the driver, with its own reason, or else here.
      if (dispatcher_ && events_.resetsPosted() == resetsBefore)
        events_.resetNeeded("settings changed");
      return succeed(DWORD{BASS_ASIO_APPLIED_NEXTSTART});
    case SettingApplied::nextListing:
      return succeed(DWORD{BASS_ASIO_APPLIED_NEXTLISTING});
    case SettingApplied::refused:
      break;
  }
  return fail<DWORD>(BASS_ASIO_ERROR_ILLPARAM);
}

BOOL Host::setDriverDefault(const char *driver, const char *id,
                            const char *value) {
  std::lock_guard lock(mutex_);
  if (!driver || !id || !value) return fail<BOOL>(BASS_ASIO_ERROR_ILLPARAM);
  defaults_.set(driver, id, value);
  // Devices listed already take it now; the others when they are listed.
  // Only an open device passes it on to a server, which may not answer.
  for (Device &device : devices_) {
    if (device.type != driver) continue;
    Driver &target = *device.driver;
    const std::string idText = id, valueText = value;
    if (&target != current_) {
      if (!device.calls->busy()) target.applySetting(idText, valueText);
    } else if (!callCurrent(
                   [&target, idText, valueText] {
                     target.applySetting(idText, valueText);
                   },
                   callDeadline_)) {
      return failBecause<BOOL>(BASS_ASIO_ERROR_DRIVER, kNotResponding);
    }
  }
  return succeed(BASS_ASIO_TRUE);
}

BOOL Host::setPanelPresenter(ASIOPANELPROC *proc, void *user) {
  std::lock_guard lock(mutex_);
  panelPresenter_ = proc;
  panelUser_ = user;
  return succeed(BASS_ASIO_TRUE);
}

}  // namespace quorvel::bassasio
