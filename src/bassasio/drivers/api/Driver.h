// The interface every audio device is reached through, as a sound card is
// reached through its driver.
//
// The contract between the host and its drivers
// ----------------------------------------------
// States. A driver is closed when made, open between open() and close(),
// and started between a successful start() and stop(). close() of a
// started driver stops it first.
//   closed:  name(), typeId(), settings(), applySetting(), releaseListing()
//            (and attach()).
//   open:    everything but a second open(); the figures (channels, rate,
//            buffer sizes, latency) are valid.
//   started: as open, but not start(); channel counts and names do not
//            change while started.
//
// Threads. Every call but the cycle handler's is a control call. The host
// makes control calls from any of the user's threads, but never two at once
// (it holds one lock around each) and never from inside a cycle. A driver
// therefore needs no lock of its own for control calls; it needs atomics
// only for what its own threads (cycle thread, server notifications) share.
// open(), start(), stop(), close() and applySetting() may wait on a server
// or device: the host runs them on a thread of its own and waits for them
// at most a deadline. One that misses it counts as a device that is gone;
// the host makes no further call until it has returned, and then only
// close() (or nothing, if it was close()).
//
// What the host guarantees, so drivers need not check it:
//   - open() is called only on a closed driver, start() only on an open one
//     that is not started, stop() only on a started one.
//   - start(): request.frames is a size bufferSizes() offers (BufferSizes
//     says which; BufferGrid.h holds the rule); the two flag spans have
//     exactly channelCount() entries; at least one flag is set.
//   - channelName(direction, channel): 0 <= channel < channelCount().
//   - the handler stays valid until stop() has returned.
//
// What every driver must do:
//   - call the handler from one thread at a time, never from a control
//     call, with spans indexed by channel: a buffer for every channel whose
//     flag was set, null for the others; and write nothing itself into an
//     output buffer the handler was given;
//   - deliver cycles of 1 to maximumCycleFrames(request.frames) frames. A
//     driver that paces its own clock delivers exactly request.frames; one
//     that follows a server (JACK) delivers whatever size the server runs;
//   - return from stop() only when no cycle runs and none will;
//   - keep the cycle path free of allocation, locks, logging and system
//     calls;
//   - check what only it can know: whether its server or hardware is still
//     there, and which settings values it accepts;
//   - report what happens to the device through events(), from whatever
//     thread notices it (the cycle thread included): a device that is gone
//     or cannot go on, a reset needed (settings or buffer size changed),
//     latencies that changed (a driver's figures may settle only some time
//     after start), and every xrun;
//   - say why a start() failed, where it knows (startFailure()).
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quorvel::bassasio {

enum class Direction { input, output };

// The sizes a driver offers, as ASIO drivers describe them. The granularity
// says which sizes between minimum and maximum are offered:
//   -1        the powers of two;
//   positive  the minimum and every step of it above;
//   0         every size. A driver with one size answers minimum = maximum
//             = preferred and 0, as ASIO drivers do.
// The preferred size is one of those offered.
struct BufferSizes {
  int minimum = 0;
  int maximum = 0;
  int preferred = 0;
  int granularity = 0;
};

// Receives each cycle of a started driver, on the driver's own thread.
// `inputs` and `outputs` hold one pointer per channel of the device (indexed
// by channel number); a channel that was not asked for at start is null.
// Every non-null output must be written in full. Must not allocate, lock,
// log or make system calls.
class CycleHandler {
 public:
  virtual void processCycle(int frames, const float *const *inputs,
                            float *const *outputs) noexcept = 0;

 protected:
  ~CycleHandler() = default;
};

// What start() is asked for: the buffer size, and per channel whether it is
// in use (one flag per channel of the device).
struct StreamRequest {
  int frames = 0;
  std::span<const bool> activeInputs;
  std::span<const bool> activeOutputs;
};

// Where a driver reports what happens to its device; the host delivers the
// news to the user on a thread of its own. No call allocates. A driver
// brackets each cycle, and any call a thread that must not wait can make,
// in a CycleScope: what is posted inside one is only recorded (atomics, no
// lock, no system call) and reaches the user within a second. A post made
// outside every scope may wake the host's thread (a short lock and a system
// call), so it reaches the user at once.
// `reason` is a short text with static storage duration ("server gone").
class DriverEvents {
 public:
  class CycleScope {
   public:
    explicit CycleScope(DriverEvents &events) noexcept : events_(events) {
      events_.scopesOpen_.fetch_add(1, std::memory_order_acq_rel);
    }
    ~CycleScope() {
      events_.scopesOpen_.fetch_sub(1, std::memory_order_acq_rel);
    }
    CycleScope(const CycleScope &) = delete;
    CycleScope &operator=(const CycleScope &) = delete;

   private:
    DriverEvents &events_;
  };

  // The device cannot go on: it was unplugged, its server died, or it runs
  // a buffer size the driver cannot serve. Cycles may have stopped.
  virtual void deviceLost(const char *reason) noexcept = 0;
  // The device still runs, but a stop and start would change it: settings
  // applied for the next start, or a buffer size the server changed.
  virtual void resetNeeded(const char *reason) noexcept = 0;
  // `count` more overruns or underruns.
  virtual void xruns(unsigned count) noexcept = 0;
  // What latency() answers may have changed; read it again.
  virtual void latenciesChanged() noexcept = 0;

 protected:
  ~DriverEvents() = default;
  // True while any scope is open: a post may come from a cycle. Another
  // thread's post counts as one too then, which only delays it.
  bool insideCycle() const noexcept {
    return scopesOpen_.load(std::memory_order_acquire) > 0;
  }

 private:
  std::atomic<int> scopesOpen_{0};
};

// One setting a driver offers, described without any toolkit. Values are
// text: a choice's own text, a number in C-locale decimal, or free text.
struct Setting {
  enum class Kind {
    choice,  // one of `choices`
    number,  // within minimum..maximum, a multiple of step above minimum
    text,    // free text
    figure,  // read-only; may change while running
  };
  std::string id;     // stable, for storing; [a-z0-9-]
  std::string label;  // as shown
  Kind kind = Kind::figure;
  std::string value;
  std::vector<std::string> choices;
  double minimum = 0, maximum = 0, step = 0;
};

enum class SettingApplied {
  refused,      // unknown id, a figure, or a value out of range
  now,          // in effect at once, also while started
  nextStart,    // stored; takes effect at the next start
  nextListing,  // stored; takes effect when the devices are listed again,
                // which a program does once, as it begins
};

namespace detail {
class SilentEvents final : public DriverEvents {
 public:
  void deviceLost(const char *) noexcept override {}
  void resetNeeded(const char *) noexcept override {}
  void xruns(unsigned) noexcept override {}
  void latenciesChanged() noexcept override {}
};
inline constinit SilentEvents silentEvents;
}  // namespace detail

class Driver {
 public:
  virtual ~Driver() = default;

  // 8-bit text as shown in the device list; may be empty.
  virtual std::string name() const = 0;
  // Which kind of driver: the name of its folder under drivers/
  // ("virtual", "jack", ...). Settings are stored per type.
  virtual std::string typeId() const = 0;

  // Opens the device for use; false if it cannot be reached.
  virtual bool open() = 0;
  // Why the last open() failed, in a few words ("device busy", "no server"),
  // or null when it gave no reason. Valid until the next open() or the
  // driver's end; the host copies it at once.
  virtual const char *openFailure() const { return nullptr; }
  // How long open() may take before the device counts as not responding.
  virtual std::chrono::milliseconds openDeadline() const {
    return std::chrono::milliseconds(500);
  }
  // How long an open() may wait for this driver's call that missed its
  // deadline and still runs (a close a slow server is still taking up)
  // before the device counts as not responding; zero where that call can
  // only be stuck. Called while that call runs: it must read nothing a
  // control call changes.
  virtual std::chrono::milliseconds lateCallWait() const {
    return openDeadline();
  }
  virtual void close() = 0;
  // Another device of the host is about to open: lets go of whatever
  // discovery kept ready for a first open() of this one (a closed driver).
  virtual void releaseListing() {}

  virtual int channelCount(Direction direction) const = 0;
  // 8-bit text; only the first 32 bytes are shown.
  virtual std::string channelName(Direction direction, int channel) const = 0;

  virtual double sampleRate() const = 0;
  virtual BufferSizes bufferSizes() const = 0;
  // Delay in frames at the given buffer size: for inputs from the moment a
  // sound reaches the connector to the cycle that delivers it, for outputs
  // from the cycle that writes it to the moment it leaves the connector.
  // While started, `frames` is the size the device runs at, and a direction
  // with no channel in use answers what a channel of it would have.
  virtual int latency(Direction direction, int frames) const = 0;

  // Starts cycling; the handler is called until stop(). False if the device
  // cannot start (nothing is called then).
  virtual bool start(const StreamRequest &request, CycleHandler &handler) = 0;
  // Why the last start() failed, in a few words ("ports not connected"), or
  // null when it gave no reason. As openFailure(), valid until the next
  // start() and copied by the host at once.
  virtual const char *startFailure() const { return nullptr; }
  // Returns only when no cycle runs any more and none will.
  virtual void stop() = 0;
  // The longest cycle a start with `requestedFrames` may deliver.
  virtual int maximumCycleFrames(int requestedFrames) const {
    return requestedFrames;
  }
  // The size cycles run at now: the requested size unless the server
  // changed it.
  virtual int currentCycleFrames(int requestedFrames) const {
    return requestedFrames;
  }

  // A driver with a control panel of its own (an ASIO driver's) shows it
  // in place of the host's settings panel; showOwnPanel() opens it and
  // answers whether it did.
  virtual bool hasOwnPanel() const { return false; }
  virtual bool showOwnPanel() { return false; }

  virtual std::vector<Setting> settings() const { return {}; }
  virtual SettingApplied applySetting(const std::string & /*id*/,
                                      const std::string & /*value*/) {
    return SettingApplied::refused;
  }

  // Called by the host once, before any other call.
  void attach(DriverEvents &events) { events_ = &events; }

 protected:
  // Never null: a driver no host attached reports to no one.
  DriverEvents &events() const {
    return events_ ? *events_ : detail::silentEvents;
  }

 private:
  DriverEvents *events_ = nullptr;
};

using DriverList = std::vector<std::unique_ptr<Driver>>;

}  // namespace quorvel::bassasio
