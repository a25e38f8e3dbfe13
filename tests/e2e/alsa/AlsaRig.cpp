/*
 * Builds the bench for the ALSA tests: a configuration of named PCMs, a JACK server and a client
 * that loops sound back. What a test plays into a loop PCM arrives at the client's in_ ports,
 * passes a delay line of kLoopDelay frames and returns through the out_ ports to the PCM's capture
 * side. The configuration and its FIFO are made once and last as long as the process, while server
 * and loop belong to each AlsaRig. The client's name and port names must match those written into
 * the configuration.
 */
#include "AlsaRig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ProcessEnvironment.h"

namespace quorvel::testing {

namespace {

constexpr const char *kLoopName = "quorvel_rigloop";

// ALSA channels count from 0 and the ports from `first`: "playback_ports", "in_", 1, 2 gives
// "playback_ports { 0 quorvel_rigloop:in_1 1 quorvel_rigloop:in_2 }".
std::string pairPorts(const char *kind, const char *prefix, int first,
                      int count) {
  std::string ports = std::string(kind) + " {";
  for (int c = 0; c < count; ++c)
    ports += " " + std::to_string(c) + " " + kLoopName + ":" + prefix +
             std::to_string(first + c);
  return ports + " }";
}

// Playback is tied to in_ and capture to out_, as the ports are named from the loop client's side.
// `extra` must bring its own indent and newline; an empty `hint` leaves the hint block out.
std::string loopPcm(const std::string &name, int channels,
                    const std::string &extra, const std::string &hint) {
  std::string pcm = "pcm." + name + " {\n  type jack\n" + extra + "  " +
                    pairPorts("playback_ports", "in_", 1, channels) + "\n  " +
                    pairPorts("capture_ports", "out_", 1, channels) + "\n";
  if (!hint.empty()) pcm += "  hint { show on description \"" + hint + "\" }\n";
  return pcm + "}\n";
}

std::string rigConfiguration(const std::string &blockingFifo) {
  return loopPcm("rig_hw", 2, "", "Quorvel rig: loop pair 1-2") +
         loopPcm("rig_hw4", 4, "", "Quorvel rig: loop 4 channels") +
         loopPcm("rig_hw_noalign", 2, "  align_psize false\n", "") +
         "pcm.rig_hw_plug {\n  type plug\n  slave.pcm \"rig_hw\"\n"
         "  hint { show on description \"Quorvel rig: loop via plug\" }\n}\n"
         // Between the test's feeder and recorder clients, for a relay.
         "pcm.rig_relay {\n  type jack\n"
         "  capture_ports { 0 feeder:out_1 1 feeder:out_2 }\n"
         "  playback_ports { 0 recorder:in_1 1 recorder:in_2 }\n"
         "  hint { show on description \"Quorvel rig: relay\" }\n}\n"
         "pcm.rig_relay_plug {\n  type plug\n  slave.pcm \"rig_relay\"\n"
         "  hint { show on description \"Quorvel rig: relay via plug\" }\n"
         "}\n"
         "pcm.rig_play {\n  type jack\n  name \"rig_play\"\n"
         "  playback_ports { 0 {} 1 {} }\n"
         "  hint { show on description \"Quorvel rig: output|IOIDOutput\" }\n"
         "}\n"
         "pcm.rig_rec {\n  type jack\n  name \"rig_rec\"\n"
         "  capture_ports { 0 {} 1 {} }\n"
         "  hint { show on description \"Quorvel rig: input|IOIDInput\" }\n"
         "}\n"
         // Records from a FIFO nobody writes: its open never returns.
         "pcm.rig_blocking {\n  type file\n  slave.pcm \"null\"\n"
         "  file \"/dev/null\"\n  infile \"" +
         blockingFifo +
         "\"\n  format \"raw\"\n"
         "  hint { show on description \"Quorvel rig: blocking\" }\n}\n";
}

// The configuration's folder, removed when the process ends.
struct RigFolder {
  // The process id keeps test programs that run at the same time out of each other's folder.
  RigFolder()
      : path(std::filesystem::temp_directory_path() /
             ("quorvel-alsa-rig-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~RigFolder() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, which in a destructor
    // would end the process.
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

const RigFolder &rigFolder() {
  static const RigFolder folder;
  return folder;
}

std::string blockingFifo() {
  return (rigFolder().path / "no-writer.fifo").string();
}

}  // namespace

void installRigConfiguration() {
  // A static initialiser runs once, so every rig and test may call this freely.
  static const bool installed = [] {
    namespace fs = std::filesystem;
    const fs::path file = rigFolder().path / "rig.conf";
    mkfifo(blockingFifo().c_str(), 0600);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // variable points to it.
    std::ofstream(file) << rigConfiguration(blockingFifo());
    // Added to the system's configuration, which defines null and plug.
    const std::string path = "/usr/share/alsa/alsa.conf:" + file.string();
    setEnvironment("ALSA_CONFIG_PATH", path.c_str());
    return true;
  }();
  (void)installed;
}

LoopClient::LoopClient(int channels) : TestClient(kLoopName) {
  for (int c = 1; c <= channels; ++c) {
    inputs_.push_back(addPort("in_" + std::to_string(c), JackPortIsInput));
    outputs_.push_back(addPort("out_" + std::to_string(c), JackPortIsOutput));
    // One slot more than the delay, all zero, so the loop returns silence until the first frame
    // comes round.
    lines_.emplace_back(std::size_t(kLoopDelay + 1), 0.0f);
  }
}

// Stops the cycles while the delay lines still exist; the base destructor would run only after
// they are gone.
LoopClient::~LoopClient() { deactivate(); }

void LoopClient::processCycle(jack_nframes_t frames) {
  std::size_t position = position_;
  for (std::size_t c = 0; c < inputs_.size(); ++c) {
    const auto *in =
        static_cast<const float *>(jack_port_get_buffer(inputs_[c], frames));
    auto *out = static_cast<float *>(jack_port_get_buffer(outputs_[c], frames));
    std::vector<float> &line = lines_[c];
    // Every channel starts from the same slot and moves on by `frames`, so one stored position
    // serves them all and is written back once, after the loop.
    position = position_;
    for (jack_nframes_t f = 0; f < frames; ++f) {
      // Write, step, then read: with a delay of 37 the line has 38 slots, so frame 0 goes into
      // slot 0, and frame 37 fills slot 37, wraps to 0 and reads frame 0.
      line[position] = in[f];
      position = (position + 1) % line.size();
      out[f] = line[position];  // the oldest: kLoopDelay frames back
    }
  }
  position_ = position;
}

AlsaRig::AlsaRig(int serverPeriod) {
  installRigConfiguration();
  JackServerOptions options;
  options.rate = kRigRate;
  options.period = serverPeriod;
  options.synchronous = true;
  server_ = std::make_unique<JackServerProcess>(options);
  if (!server_->ready()) return;
  // Four channels suit the widest PCM, rig_hw4; the two-channel ones use the first two. A failure
  // here or above leaves `loop_` null, which ready() reports.
  loop_ = std::make_unique<LoopClient>(4);
  if (!loop_->activate()) loop_.reset();
}

// The client leaves before its server is stopped.
AlsaRig::~AlsaRig() { loop_.reset(); }

bool AlsaRig::ready() const { return server_->ready() && loop_ != nullptr; }

// ready() is false from here on, as it asks for the loop as well as the server.
void AlsaRig::dropLoop() { loop_.reset(); }

// Needs the FIFO that installRigConfiguration() makes. It cannot be undone: the blocking PCM no
// longer blocks in this process, and further calls change nothing.
void unblockBlockingPcm() {
  // A writer that stays for the rest of the process (Linux opens a FIFO
  // for reading and writing without waiting): every open returns now.
  static const int writer = open(blockingFifo().c_str(), O_RDWR);
  (void)writer;
}

}  // namespace quorvel::testing
