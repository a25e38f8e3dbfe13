// A program the test runs beside itself: started with an environment of the
// test's choosing, its output sent to a file, and stopped for sure.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace quorvel::testing {

struct ChildLaunch {
  std::vector<std::string> arguments;  // the program first, found on PATH
  // NAME=value entries set for the child only, over the test's own.
  std::vector<std::string> environment;
  // Variables whose name starts with one of these are not passed on.
  std::vector<std::string> droppedPrefixes;
  std::string outputFile = "/dev/null";  // stdout and stderr
};

class ChildProcess {
 public:
  explicit ChildProcess(const ChildLaunch &launch);
  ~ChildProcess();  // stop()
  ChildProcess(const ChildProcess &) = delete;
  ChildProcess &operator=(const ChildProcess &) = delete;

  bool started() const { return launched_; }
  // Whether it still runs (it may have exited by itself).
  bool running();
  // SIGTERM, then SIGKILL if it has not exited within `grace`; true if it
  // exited on SIGTERM (or had already exited).
  bool stop(std::chrono::milliseconds grace = std::chrono::seconds(5));
  // SIGKILL, as a crash would; returns once it is gone.
  void kill();
  // Waits (bounded) until it exits by itself; its exit status, or -1 if it
  // was killed, did not start or had to be stopped.
  int waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  bool reap(bool block);

  pid_t pid_ = -1;  // -1 once reaped
  bool launched_ = false;
  bool signalled_ = false;  // by stop() or kill()
  int status_ = 0;          // of the reaped child
};

// Runs a program to its end; its exit status, or -1.
int runToExit(const ChildLaunch &launch,
              std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace quorvel::testing
