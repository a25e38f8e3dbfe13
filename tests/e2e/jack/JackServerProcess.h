// A jackd of the test's own on the dummy backend, under a name no other test
// uses. Constructing it starts the server, points JACK_DEFAULT_SERVER of
// this process at it and waits until clients can connect; destroying it
// stops the server.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace quorvel::testing {

struct JackServerOptions {
  int rate = 48000;
  int period = 256;
  int captures = 4;
  int playbacks = 4;
  // jackd -S: clients run in the server's cycle, without its extra period.
  bool synchronous = false;
};

class JackServerProcess {
 public:
  explicit JackServerProcess(JackServerOptions options = {});
  ~JackServerProcess();
  JackServerProcess(const JackServerProcess &) = delete;
  JackServerProcess &operator=(const JackServerProcess &) = delete;

  // True once a client could connect.
  bool ready() const { return ready_; }
  const std::string &name() const { return name_; }

  // SIGKILL, as a crash would; waits until the process is gone.
  void kill();
  // SIGSTOP, as a debugger or a hung machine would: the server keeps its
  // socket but answers nothing and runs no cycle. thaw() (SIGCONT) lets it
  // go on; the destructor thaws a frozen server before stopping it.
  void freeze();
  void thaw();
  bool frozen() const { return frozen_; }
  // How readiness is checked. A client in this process would join libjack's
  // one link per process, which must not happen while a client of the dead
  // server is still open here.
  enum class Probe { inThisProcess, fromAnotherProcess };
  // Starts again under the same name; true once it answers.
  bool restart(Probe probe = Probe::inThisProcess);

 private:
  enum class Launch { answering, gaveUp, timedOut };

  bool start(Probe probe = Probe::inThisProcess);
  bool launch();
  Launch waitUntilAnswering(std::chrono::steady_clock::time_point deadline,
                            Probe probe);
  // False if it had to be killed after all.
  bool terminate(int signal);
  void removeLeftovers() const;

  JackServerOptions options_;
  std::string name_;
  pid_t pid_ = -1;
  bool ready_ = false;
  bool killed_ = false;  // and not started again since
  bool frozen_ = false;
  pid_t guard_ = -1;    // lets a frozen server run if this process dies
  int guardPipe_ = -1;  // its end here
};

// jackd servers that start or stop at the same moment on one machine break
// each other (some die at start, clients of others fail or print libjack's
// database errors): every change of a server's life, in any test process,
// holds this lock.
class JackServerLifeLock {
 public:
  JackServerLifeLock();
  ~JackServerLifeLock();
  JackServerLifeLock(const JackServerLifeLock &) = delete;
  JackServerLifeLock &operator=(const JackServerLifeLock &) = delete;

 private:
  int fd_;
};

// Whether a client can connect to the named server right now (never starts
// one).
bool jackServerAnswers(const std::string &name);

}  // namespace quorvel::testing
