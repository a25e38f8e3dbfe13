#include "JackServerProcess.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "ProcessEnvironment.h"

namespace quorvel::testing {

namespace {

// Long enough for a loaded machine; a server that is not up by then is
// broken, and the test fails instead of hanging.
constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr auto kRelaunchInterval = std::chrono::milliseconds(200);
constexpr auto kExitTimeout = std::chrono::seconds(5);

std::string uniqueServerName() {
  static std::atomic<int> counter{0};
  return "quorvel-test-" + std::to_string(getpid()) + "-" +
         std::to_string(counter++);
}

void ignoreMessage(const char *) {}

// JACK keeps the registry of every server on the machine, their sockets,
// semaphores and metadata database in /dev/shm: test programs run side by
// side would share its eight server slots and its files, and one program's
// server starting or dying has failed another's clients. Where it may (as
// root), each program takes a /dev/shm of its own before main(), while it
// has no threads yet, so every thread and child (jackd, the probe, the
// peers) sees the same one. Elsewhere, or with QUORVEL_JACK_SHARED_SHM set
// (to watch a test's server from outside), the shared one serves, and the
// life lock below keeps the programs' servers out of each other's way.
__attribute__((constructor)) void takePrivateSharedMemory() {
  if (std::getenv("QUORVEL_JACK_SHARED_SHM") != nullptr) return;
  if (unshare(CLONE_NEWNS) != 0) return;
  // Not propagated back to the machine's own mount namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
  mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777");
}

}  // namespace

JackServerLifeLock::JackServerLifeLock()
    : fd_(open("/tmp/quorvel-jackd.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
  if (fd_ >= 0) flock(fd_, LOCK_EX);
}

JackServerLifeLock::~JackServerLifeLock() {
  if (fd_ >= 0) close(fd_);  // closing releases the lock
}

bool jackServerAnswers(const std::string &name) {
  // libjack reports each failed attempt on stderr otherwise.
  jack_set_error_function(ignoreMessage);
  jack_set_info_function(ignoreMessage);
  jack_status_t status{};
  jack_client_t *client = jack_client_open(
      "quorvel-probe", jack_options_t(JackNoStartServer | JackServerName),
      &status, name.c_str());
  if (client == nullptr) return false;
  jack_client_close(client);
  return true;
}

// jack_lsp exits with 0 once it could connect.
static bool jackServerAnswersElsewhere(const std::string &name) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    execlp("jack_lsp", "jack_lsp", "-s", name.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

JackServerProcess::JackServerProcess(JackServerOptions options)
    : options_(options), name_(uniqueServerName()) {
  setEnvironment("JACK_DEFAULT_SERVER", name_.c_str());
  ready_ = start();
}

JackServerProcess::~JackServerProcess() {
  thaw();
  // A killed server keeps one of libjack's eight server slots until a server
  // of the same name starts: start one, to stop it cleanly.
  if (killed_) start();
  bool stoppedCleanly = false;
  {
    JackServerLifeLock lock;
    stoppedCleanly = terminate(SIGTERM);
  }
  if (!stoppedCleanly && start()) {
    JackServerLifeLock lock;
    terminate(SIGTERM);
  }
  removeLeftovers();
  clearEnvironment("JACK_DEFAULT_SERVER");
}

bool JackServerProcess::start(Probe probe) {
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    {
      JackServerLifeLock lock;
      if (!launch()) return false;
      const Launch outcome = waitUntilAnswering(deadline, probe);
      if (outcome != Launch::gaveUp) return outcome == Launch::answering;
    }
    // jackd gives up at once while all eight server slots of the machine
    // are taken: another test will free one.
    std::this_thread::sleep_for(kRelaunchInterval);
  }
  return false;
}

bool JackServerProcess::launch() {
  std::vector<std::string> args = {
      "jackd", "--no-realtime",
      "-n",    name_,
      "-d",    "dummy",
      "-r",    std::to_string(options_.rate),
      "-p",    std::to_string(options_.period),
      "-C",    std::to_string(options_.captures),
      "-P",    std::to_string(options_.playbacks),
  };
  if (options_.synchronous) args.insert(args.begin() + 2, "-S");
  std::vector<char *> argv;
  for (const std::string &arg : args)
    argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls until exec. A test that crashes takes
    // its server with it, and SIGTERM lets the server give back its slot.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid_ > 0;
}

JackServerProcess::Launch JackServerProcess::waitUntilAnswering(
    std::chrono::steady_clock::time_point deadline, Probe probe) {
  while (std::chrono::steady_clock::now() < deadline) {
    if (probe == Probe::inThisProcess ? jackServerAnswers(name_)
                                      : jackServerAnswersElsewhere(name_))
      return Launch::answering;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return Launch::gaveUp;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return Launch::timedOut;
}

bool JackServerProcess::terminate(int signal) {
  if (pid_ <= 0) return true;
  ::kill(pid_, signal);
  const auto deadline = std::chrono::steady_clock::now() + kExitTimeout;
  int status = 0;
  bool exited = true;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);  // keeps its slot, see the destructor
      waitpid(pid_, &status, 0);
      exited = false;
      break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  pid_ = -1;
  ready_ = false;
  return exited;
}

void JackServerProcess::kill() {
  JackServerLifeLock lock;
  terminate(SIGKILL);
  killed_ = true;
}

void JackServerProcess::freeze() {
  if (pid_ <= 0 || frozen_) return;
  // A frozen server would ignore the SIGTERM it gets when this process
  // dies, and keep its slot for good: a small guard lets it run again then
  // (or at thaw()), when the pipe's write end goes.
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return;
  const pid_t server = pid_;
  guard_ = fork();
  if (guard_ == 0) {
    close(pipeEnds[1]);
    char byte;
    while (read(pipeEnds[0], &byte, 1) > 0) {
    }
    ::kill(server, SIGCONT);
    _exit(0);
  }
  close(pipeEnds[0]);
  guardPipe_ = pipeEnds[1];
  ::kill(pid_, SIGSTOP);
  // Stopped once waitpid says so: from then on it runs nothing.
  int status = 0;
  waitpid(pid_, &status, WUNTRACED);
  frozen_ = true;
}

void JackServerProcess::thaw() {
  if (pid_ <= 0 || !frozen_) return;
  ::kill(pid_, SIGCONT);
  frozen_ = false;
  if (guardPipe_ >= 0) close(guardPipe_);
  guardPipe_ = -1;
  if (guard_ > 0) waitpid(guard_, nullptr, 0);
  guard_ = -1;
}

bool JackServerProcess::restart(Probe probe) {
  thaw();
  {
    JackServerLifeLock lock;
    terminate(SIGTERM);
  }
  ready_ = start(probe);
  killed_ = killed_ && !ready_;
  return ready_;
}

void JackServerProcess::removeLeftovers() const {
  // A killed jackd and its clients leave a socket and semaphores named
  // after the server.
  namespace fs = std::filesystem;
  std::error_code error;
  const std::string marker = "_" + name_ + "_";
  for (const auto &entry : fs::directory_iterator("/dev/shm", error))
    if (entry.path().filename().string().find(marker) != std::string::npos)
      fs::remove(entry.path(), error);
}

}  // namespace quorvel::testing
