/*
 * Forks and executes a program with a prepared environment, then follows it by polling waitpid().
 * Every query and signal goes through reap(), which collects the exit status once and forgets the
 * pid, so stop(), kill() and the destructor can follow each other in any order.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

extern char **environ;

namespace quorvel::testing {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(10);

// Inherited entries that the launch sets itself are left out, so no name appears twice. The
// launch's own entries are added last and unfiltered: with the prefix JACK_ dropped, a JACK_
// variable it sets still reaches the child.
std::vector<std::string> childEnvironment(const ChildLaunch &launch) {
  auto overridden = [&launch](const std::string &entry) {
    const std::string name = entry.substr(0, entry.find('='));
    for (const std::string &prefix : launch.droppedPrefixes)
      if (name.rfind(prefix, 0) == 0) return true;
    return std::any_of(launch.environment.begin(), launch.environment.end(),
                       [&name](const std::string &own) {
                         return own.substr(0, own.find('=')) == name;
                       });
  };
  std::vector<std::string> result;
  for (char **entry = environ; *entry != nullptr; ++entry)
    if (!overridden(*entry)) result.emplace_back(*entry);
  result.insert(result.end(), launch.environment.begin(),
                launch.environment.end());
  return result;
}

// The pointers lead into the strings' own buffers, so `strings` must outlive them unchanged. exec
// needs the closing null.
std::vector<char *> pointersTo(std::vector<std::string> &strings) {
  std::vector<char *> pointers;
  for (std::string &text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildProcess::ChildProcess(const ChildLaunch &launch) {
  // Everything the child needs is built here: between fork and exec only
  // async-signal-safe calls may run.
  std::vector<std::string> arguments = launch.arguments;
  std::vector<std::string> environment = childEnvironment(launch);
  std::vector<char *> argv = pointersTo(arguments);
  std::vector<char *> envp = pointersTo(environment);
  if (arguments.empty()) return;
  const int output = open(launch.outputFile.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (output < 0) return;
  pid_ = fork();
  // The death signal follows the thread that forked, not the whole process, so that thread must
  // outlive the child. If exec fails the child exits with 127, and started() is still true.
  if (pid_ == 0) {
    // A test that crashes takes its helpers with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  launched_ = pid_ > 0;
  close(output);
}

ChildProcess::~ChildProcess() { stop(); }

// True means there is no child left to wait for, also when none was started or waitpid() fails.
// Clearing pid_ keeps later signals from hitting a process that was given the same number.
bool ChildProcess::reap(bool block) {
  if (pid_ <= 0) return true;
  const pid_t result = waitpid(pid_, &status_, block ? 0 : WNOHANG);
  if (result == 0) return false;
  pid_ = -1;
  return true;
}

bool ChildProcess::running() { return !reap(false); }

bool ChildProcess::stop(std::chrono::milliseconds grace) {
  if (reap(false)) return true;
  ::kill(pid_, SIGTERM);
  signalled_ = true;
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (!reap(false)) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill();
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

void ChildProcess::kill() {
  if (reap(false)) return;
  ::kill(pid_, SIGKILL);
  signalled_ = true;
  reap(true);
}

int ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
  if (!launched_) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!reap(false)) {
    if (std::chrono::steady_clock::now() > deadline) {
      stop();
      return -1;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // A child that answers SIGTERM by exiting with 0 still gives -1 here, because signalled_ is set;
  // one that exits with 3 by itself gives 3, even if running() reaped it earlier.
  return !signalled_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int runToExit(const ChildLaunch &launch, std::chrono::milliseconds timeout) {
  ChildProcess child(launch);
  if (!child.started()) return -1;
  return child.waitForExit(timeout);
}

}  // namespace quorvel::testing
