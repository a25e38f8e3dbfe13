// The interface every audio device is reached through, as a sound card is
// reached through its driver. The host validates channel numbers, states and
// formats before it calls a driver; a driver validates what only it can know
// (whether its server or hardware is still there).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace asio {

enum class Direction { input, output };

struct BufferSizes {
  int minimum = 0;
  int maximum = 0;
  int preferred = 0;
  int granularity = 0;  // step between sizes; -1 means powers of two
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

class Driver {
 public:
  virtual ~Driver() = default;

  // 8-bit text as shown in the device list; may be empty.
  virtual std::string name() const = 0;

  // Opens the device for use; false if it cannot be reached. The figures
  // below are valid between open() and close().
  virtual bool open() = 0;
  virtual void close() = 0;

  virtual int channelCount(Direction direction) const = 0;
  // 8-bit text; only the first 32 bytes are shown.
  virtual std::string channelName(Direction direction, int channel) const = 0;

  virtual double sampleRate() const = 0;
  virtual BufferSizes bufferSizes() const = 0;
  // Delay in frames at the given buffer size: for inputs from the moment a
  // sound reaches the connector to the cycle that delivers it, for outputs
  // from the cycle that writes it to the moment it leaves the connector.
  virtual int latency(Direction direction, int frames) const = 0;

  // Starts cycling; the handler is called until stop(). False if the device
  // cannot start (nothing is called then).
  virtual bool start(const StreamRequest &request, CycleHandler &handler) = 0;
  // Returns only when no cycle runs any more and none will.
  virtual void stop() = 0;

  // Shows the driver's own settings; false if it has none.
  virtual bool showControlPanel() { return false; }
};

using DriverList = std::vector<std::unique_ptr<Driver>>;

}  // namespace asio
