// A PipeWire daemon of the test's own, reached through PipeWire's libjack:
// its own runtime folder (socket, configuration, log) in a fresh temporary
// folder, its own core name. Constructing it starts the daemon, points this
// process's JACK and PipeWire clients at it and waits until a JACK client
// can connect; destroying it stops the daemon and removes the folder.
#pragma once

#include <memory>
#include <string>

#include "ChildProcess.h"
#include "PipeWireConfig.h"

namespace quorvel::testing {

class PipeWireDaemon {
 public:
  explicit PipeWireDaemon(PipeWireOptions options = {});
  ~PipeWireDaemon();
  PipeWireDaemon(const PipeWireDaemon &) = delete;
  PipeWireDaemon &operator=(const PipeWireDaemon &) = delete;

  // True once a JACK client could connect.
  bool ready() const { return ready_; }
  // The core name: the JACK server name clients pass.
  const std::string &name() const { return name_; }
  const std::string &folder() const { return folder_; }

  // SIGKILL, as a crash would; returns once the daemon is gone.
  void kill();
  // Sets the settings metadata's clock.force-quantum (0 lets the graph
  // choose again) with pw-metadata; true once the tool succeeded.
  bool forceQuantum(int frames);
  // The daemon's own messages so far, for a failure report.
  std::string log() const;

 private:
  bool waitUntilAnswering();

  std::string name_;
  std::string folder_;
  std::unique_ptr<ChildProcess> daemon_;
  bool ready_ = false;
};

}  // namespace quorvel::testing
