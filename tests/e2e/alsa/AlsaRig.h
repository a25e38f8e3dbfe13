// Real ALSA PCMs without a sound card: alsa-lib's jack plug-in on a jackd
// of the test's own (dummy backend, synchronous, 48 kHz, period 256), with a
// loop client standing in for the cable from outputs back to inputs.
//
// The PCMs, written into a private ALSA configuration that is added to the
// system's (so null, plug and default stay known):
//   rig_hw          2 channels, FLOAT_LE only, periods of 256·k frames
//   rig_hw4         4 channels
//   rig_hw_noalign  2 channels, any period from 16 frames
//   rig_hw_plug     rig_hw through plug: any format
//   rig_relay       records feeder:out_1/2, plays into recorder:in_1/2
//   rig_relay_plug  rig_relay through plug: any format
//   rig_play        playback only, its ports unconnected
//   rig_rec         capture only, its ports unconnected
// Each plays into the loop's inputs and records its outputs, which carry
// what came in kLoopDelay frames earlier, in the same server cycle.
#pragma once

#include <jack/jack.h>

#include <memory>
#include <string>
#include <vector>

#include "JackServerProcess.h"
#include "JackTestClients.h"

namespace quorvel::testing {

inline constexpr int kLoopDelay = 37;
inline constexpr int kRigPeriod = 256;
inline constexpr int kRigRate = 48000;

// Points alsa-lib at the rig's configuration (ALSA_CONFIG_PATH); call
// before the first ALSA call of the process. Idempotent.
void installRigConfiguration();

// Delays in_N to out_N by kLoopDelay frames.
class LoopClient final : public TestClient {
 public:
  explicit LoopClient(int channels);
  ~LoopClient() override;

 private:
  void processCycle(jack_nframes_t frames) override;

  std::vector<jack_port_t *> inputs_, outputs_;
  std::vector<std::vector<float>> lines_;
  std::size_t position_ = 0;
};

// The server and the loop; ready() once both run. The plug-in wakes once
// per server period: a buffer smaller than that runs over every cycle, so
// small periods need a server period as small.
class AlsaRig {
 public:
  explicit AlsaRig(int serverPeriod = kRigPeriod);
  ~AlsaRig();
  bool ready() const;
  JackServerProcess &server() { return *server_; }
  // Stops the loop client first, so a SIGKILL of the server leaves no
  // client of ours behind but the driver's.
  void dropLoop();

 private:
  std::unique_ptr<JackServerProcess> server_;
  std::unique_ptr<LoopClient> loop_;
};

}  // namespace quorvel::testing
