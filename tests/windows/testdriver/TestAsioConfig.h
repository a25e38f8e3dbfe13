// What the test ASIO driver does, as the tests choose it: read from the
// environment (QUORVEL_TEST_ASIO="key=value;...") when the DLL loads, and
// changed at run time through its exported command function.
#pragma once

#include <string>
#include <vector>

namespace quorvel::testasio {

struct Config {
  int inputs = 2, outputs = 2;
  std::vector<long> types;  // ASIO sample type per channel; default Float32LSB
  long minimum = 32, maximum = 1024, preferred = 128, granularity = -1;
  double rate = 48000;
  long inputLatency = -1, outputLatency = -1;  // -1: the buffer size
  long delay = 0;           // frames of loop beyond the reported latencies
  bool timeInfo = true;     // bufferSwitchTimeInfo where the host takes it
  bool outputReady = true;  // answers ASE_OK to outputReady
  bool pattern = false;     // inputs carry the driver's own test pattern
  std::string initFailure;  // init fails with this message
  int initFailsFrom = 1;    // from this init in the process on (1: every one)
  long initDelay = 0;       // milliseconds init blocks for
  // As a real driver's figures did: 0 and 0 from createBuffers until this
  // many milliseconds later, then the true ones, told by
  // kAsioLatenciesChanged (0: true from the start).
  long settleMs = 0;
  // Milliseconds after the first start of the process, a reset request;
  // objects made after it prefer `resetPreferred` frames (0: as before).
  long resetAfterMs = 0;
  long resetPreferred = 0;
  // Faults in the DLL's exit handler as the process ends, as a real
  // driver's libraries did (the DLL stays loaded until then).
  bool faultAtUnload = false;
  // As a driver that passes the host's size on to a server of its own: the
  // size of the last buffers made is the one objects made later prefer.
  bool followsBuffers = false;
  // controlPanel shows a modal window and returns once it is closed, as
  // real drivers' panels do.
  bool modalPanel = false;
};

// Applies "key=value;key=value" (or '&' between) over `config`; false on an
// unknown key.
bool applyConfig(Config &config, const std::string &text);

// The pattern's value for frame `n`: exact in every sample type.
inline double patternValue(unsigned long long n) {
  return (double(n % 64) - 32.0) / 64.0;
}

}  // namespace quorvel::testasio
