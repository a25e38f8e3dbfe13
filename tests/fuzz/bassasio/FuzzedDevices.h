// The devices the host lists for one run: scripted drivers whose answers the
// input chooses, and the virtual device in manual or free-running pacing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "ScriptedDriver.h"
#include "VirtualDevice.h"

namespace quorvel::fuzz {

struct FuzzedDevice {
  // Set for a scripted device, null for a virtual one.
  std::shared_ptr<quorvel::bassasio::testing::DriverScript> script;
  quorvel::bassasio::VirtualPacing pacing =
      quorvel::bassasio::VirtualPacing::manual;
  // Valid once the host has listed the devices, until they are replaced.
  quorvel::bassasio::Driver *driver = nullptr;

  bool scripted() const { return script != nullptr; }
  // Whether cycles run only when the fuzzer runs them, on its own thread.
  bool manual() const {
    return scripted() ? !script->freeRunning
                      : pacing == quorvel::bassasio::VirtualPacing::manual;
  }
  // Runs up to `count` cycles of a started device with manual cycles.
  void runCycles(int count);
};

class FuzzedDevices {
 public:
  // Reads one to four devices from the input and makes the host list them.
  void install(FuzzInput &input);
  // Back to the host's own discovery; the devices go.
  void uninstall();

  std::size_t size() const { return devices_.size(); }
  FuzzedDevice &operator[](std::size_t index) { return devices_[index]; }

 private:
  std::vector<FuzzedDevice> devices_;
};

}  // namespace quorvel::fuzz
