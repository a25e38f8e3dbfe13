// The relay set up exactly as Start does (stream library, host on a virtual
// device paced by hand, relay stream, channels bound to AsioRelayProc) and
// torn down as Stop does, so a test can drive its audio cycles directly.
#pragma once

#include "Realtime.h"
#include "VirtualDevice.h"

namespace rt_test {

// stereo: input and output pairs; mono: one input into an output pair;
// loneEnds: a stereo stream between one-channel groups at both ends, the
// output being the device's last, where no partner channel can be joined.
enum class RelayLayout { stereo, mono, loneEnds };

class RelayRig {
 public:
  explicit RelayRig(RelayLayout layout);
  ~RelayRig();
  RelayRig(const RelayRig &) = delete;
  RelayRig &operator=(const RelayRig &) = delete;

  // False if any stage of the set-up failed; the failed stage is logged.
  bool started() const { return started_; }

  // Applies a setting of the virtual device through the C API, as the
  // settings panel does (between cycles); false if refused.
  bool setDeviceSetting(const char *id, const char *value);

  // Runs audio cycles on the calling thread as the device's own thread
  // would; returns how many ran.
  int runCycles(int count) QUORVEL_NONBLOCKING;

 private:
  bool start(RelayLayout layout);

  quorvel::bassasio::VirtualDevice device_{
      quorvel::bassasio::VirtualPacing::manual};
  bool started_ = false;
};

}  // namespace rt_test
