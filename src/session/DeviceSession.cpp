/*
 * Carries one device from init through settings, starts and stops to its release, with two flags
 * recording what has to be undone. open() must succeed first, since the checks, start() and
 * leaveAt() work from the facts it reads. start() routes channels to a ProbeLoop, whose callback
 * the host then calls, while the status methods ask the host afresh at each call. Failures come
 * back as text in `error`, which must not be null.
 */
#include "DeviceSession.h"

#include <cstdio>
#include <cstring>

#include "Text.h"

namespace quorvel::probe {

namespace {

// Worded to follow "applied" in the verbose line. Zero means a refusal and is dealt with before
// this is called.
const char *appliedText(DWORD applied) {
  switch (applied) {
    case BASS_ASIO_APPLIED_NEXTSTART:
      return "at the next start";
    case BASS_ASIO_APPLIED_NEXTLISTING:
      return "at the next run";
    default:
      return "at once";
  }
}

// Zero bytes are silence in signed integer and float samples alike, so leaveAt() need not set a
// format.
DWORD silence(BOOL, DWORD, void *buffer, DWORD length, void *) {
  std::memset(buffer, 0, length);
  return length;
}

}  // namespace

// Stops before freeing, and frees only what an init succeeded in opening.
DeviceSession::~DeviceSession() {
  stop();
  if (initialised_) BASS_ASIO_Free();
}

bool DeviceSession::open(const DeviceSummary &device,
                         const std::vector<SettingAssignment> &settings,
                         std::string *error) {
  if (!BASS_ASIO_Init(device.index, BASS_ASIO_THREAD)) {
    *error = "could not open " + device.name + ": " + hostErrorText();
    return false;
  }
  // Set before the settings are tried: if one is refused or the reading fails, the destructor
  // still frees the device.
  initialised_ = true;
  for (const SettingAssignment &setting : settings) {
    const DWORD applied =
        BASS_ASIO_SettingSet(setting.id.c_str(), setting.value.c_str());
    if (applied == 0) {
      *error = device.name + " refuses setting " +
               localText(setting.id.c_str()) + "=" +
               localText(setting.value.c_str()) +
               " (unknown, read-only or out of range)";
      return false;
    }
    if (verbose_)
      std::fprintf(stderr, "quorvel-probe: set %s=%s, applied %s\n",
                   setting.id.c_str(), setting.value.c_str(),
                   appliedText(applied));
  }
  // Read after the settings, since they may change the rate, sizes or channels the checks go by.
  facts_ = readCurrentDevice(device);
  if (!facts_.opened) {
    *error = "could not read " + device.name + ": " + facts_.error;
    return false;
  }
  return true;
}

bool DeviceSession::checkChannels(int output, int input,
                                  std::string *error) const {
  const auto outOfRange = [&](const char *what, int channel,
                              std::size_t count) {
    // Signed, so that the last channel can be told as n - 1: with 2 outputs, channel 2 is reported
    // out of range as "0 to 1". A count of zero has its own wording, as it has no such range.
    const auto n = static_cast<long long>(count);
    *error = count == 0
                 ? facts_.summary.name + " has no " + what + " channels"
                 : std::string(what) + " channel " + number(channel) +
                       " is out of range: " + facts_.summary.name + " has " +
                       number(n) + " (0 to " + number(n - 1) + ")";
    return false;
  };
  // The sign is tested before the cast, which would turn a negative number into a huge one.
  if (output < 0 || std::size_t(output) >= facts_.outputs.size())
    return outOfRange("output", output, facts_.outputs.size());
  if (input < 0 || std::size_t(input) >= facts_.inputs.size())
    return outOfRange("input", input, facts_.inputs.size());
  return true;
}

bool DeviceSession::checkBuffer(int frames, std::string *error) const {
  if (facts_.buffers.accepts(frames)) return true;
  *error = facts_.summary.name + " does not take a buffer of " +
           number(frames) + " frames: it takes " + facts_.buffers.describe();
  return false;
}

// Needs a stopped device and channel numbers that were checked beforehand. The host is given the
// address of `loop`, so the loop must stay alive until stop().
std::optional<RunningStream> DeviceSession::start(
    int frames, const std::vector<int> &outputs, const std::vector<int> &inputs,
    ProbeLoop &loop, std::string *error) {
  // A channel keeps its callback until told otherwise: one an earlier start
  // routed would play or listen on.
  for (std::size_t i = 0; i < facts_.inputs.size(); ++i)
    BASS_ASIO_ChannelEnable(BASS_ASIO_TRUE, DWORD(i), nullptr, nullptr);
  for (std::size_t i = 0; i < facts_.outputs.size(); ++i)
    BASS_ASIO_ChannelEnable(BASS_ASIO_FALSE, DWORD(i), nullptr, nullptr);
  // Once a call fails, && skips all later ones, so hostErrorText() below still tells of that
  // failure. Channels already routed are cleared by the next start.
  bool routed = true;
  for (int output : outputs)
    routed = routed &&
             BASS_ASIO_ChannelEnable(BASS_ASIO_FALSE, DWORD(output),
                                     &ProbeLoop::callback, &loop) &&
             BASS_ASIO_ChannelSetFormat(BASS_ASIO_FALSE, DWORD(output),
                                        BASS_ASIO_FORMAT_FLOAT);
  for (int input : inputs)
    routed = routed &&
             BASS_ASIO_ChannelEnable(BASS_ASIO_TRUE, DWORD(input),
                                     &ProbeLoop::callback, &loop) &&
             BASS_ASIO_ChannelSetFormat(BASS_ASIO_TRUE, DWORD(input),
                                        BASS_ASIO_FORMAT_FLOAT);
  if (!routed) {
    *error = "could not set up the channels of " + facts_.summary.name + ": " +
             hostErrorText();
    return std::nullopt;
  }
  if (!BASS_ASIO_Start(DWORD(frames), 0)) {
    *error = facts_.summary.name + " did not start at " + number(frames) +
             " frames: " + hostErrorText();
    return std::nullopt;
  }
  // Set only after the host has started, so stop() has nothing to do after a failed attempt.
  started_ = true;
  BASS_ASIO_STATUS status{};
  BASS_ASIO_GetStatus(&status);
  // Read back rather than copied from the request: a setting may take effect at the start, and
  // LatencyRunner restarts at the new rate if it differs.
  RunningStream stream;
  stream.frames = int(status.frames);
  stream.sampleRate = BASS_ASIO_GetRate();
  stream.inputLatency = int(BASS_ASIO_GetLatency(BASS_ASIO_TRUE));
  stream.outputLatency = int(BASS_ASIO_GetLatency(BASS_ASIO_FALSE));
  if (verbose_)
    std::fprintf(stderr,
                 "quorvel-probe: started %s at %d frames, output %d, input "
                 "%d%s\n",
                 facts_.summary.name.c_str(), stream.frames,
                 outputs.empty() ? -1 : outputs.front(),
                 inputs.empty() ? -1 : inputs.front(),
                 inputs.size() > 1 ? " (and the others)" : "");
  return stream;
}

void DeviceSession::stop() {
  // Lets the destructor and leaveAt() call this whether or not a stream runs. A device that
  // stopped by itself still has the flag set and is stopped here too.
  if (!started_) return;
  BASS_ASIO_Stop();
  started_ = false;
  if (verbose_)
    std::fprintf(stderr, "quorvel-probe: stopped %s\n",
                 facts_.summary.name.c_str());
}

bool DeviceSession::leaveAt(int frames, int output, std::string *error) {
  stop();
  for (std::size_t i = 0; i < facts_.inputs.size(); ++i)
    BASS_ASIO_ChannelEnable(BASS_ASIO_TRUE, DWORD(i), nullptr, nullptr);
  for (std::size_t i = 0; i < facts_.outputs.size(); ++i)
    BASS_ASIO_ChannelEnable(BASS_ASIO_FALSE, DWORD(i), nullptr, nullptr);
  // If enabling the channel fails, no start is tried. This start bypasses started_, so the stop
  // below is called directly.
  if (!BASS_ASIO_ChannelEnable(BASS_ASIO_FALSE, DWORD(output), &silence,
                               nullptr) ||
      !BASS_ASIO_Start(DWORD(frames), 0)) {
    *error = facts_.summary.name + " did not start at " + number(frames) +
             " frames: " + hostErrorText();
    return false;
  }
  BASS_ASIO_Stop();
  // What the driver prefers is read as it opens: open it afresh.
  BASS_ASIO_Free();
  // Follows the outcome of the new init, so the destructor does not free a device that failed to
  // reopen. facts_ stays as open() read it.
  initialised_ = BASS_ASIO_Init(facts_.summary.index, BASS_ASIO_THREAD) != 0;
  if (!initialised_) {
    *error =
        "could not open " + facts_.summary.name + " again: " + hostErrorText();
    return false;
  }
  // Zero stands for an unreadable answer and so counts as a mismatch with any real size.
  const int preferred = preferredFrames();
  if (preferred == frames) return true;
  *error = facts_.summary.name + " prefers " + number(preferred) +
           " frames after starting at " + number(frames);
  return false;
}

std::optional<std::string> DeviceSession::lost() const {
  BASS_ASIO_STATUS status{};
  // A failed status call is itself reported as a loss, so callers polling this do not wait on a
  // device that no longer answers.
  if (!BASS_ASIO_GetStatus(&status))
    // The host gives up a device whose calls miss their deadlines.
    return BASS_ASIO_ErrorGetCode() == BASS_ASIO_ERROR_INIT
               ? std::string("it stopped answering")
               : "its status cannot be read: " + hostErrorText();
  if (status.lost != DWORD(BASS_ASIO_TRUE)) return std::nullopt;
  const std::string reason =
      localText(status.reason, strnlen(status.reason, sizeof status.reason));
  return reason.empty() ? std::string("it stopped by itself") : reason;
}

DWORD DeviceSession::xruns() const {
  BASS_ASIO_STATUS status{};
  // Zero means either no xruns or an unreadable status; lost() tells the two apart.
  return BASS_ASIO_GetStatus(&status) ? status.xruns : 0;
}

DWORD DeviceSession::resets() const {
  BASS_ASIO_STATUS status{};
  return BASS_ASIO_GetStatus(&status) ? status.resets : 0;
}

std::optional<std::string> DeviceSession::resetSince(DWORD since) const {
  BASS_ASIO_STATUS status{};
  // Compares with the caller's earlier count: with `since` at 2, a count of 2 gives none and 3
  // gives the text. An unreadable status also gives none and is left to lost().
  if (!BASS_ASIO_GetStatus(&status) || status.resets == since)
    return std::nullopt;
  const std::string reason =
      localText(status.reason, strnlen(status.reason, sizeof status.reason));
  return "the device asked for a reset" +
         (reason.empty() ? std::string() : ": " + reason);
}

DWORD DeviceSession::latencyChanges() const {
  BASS_ASIO_STATUS status{};
  return BASS_ASIO_GetStatus(&status) ? status.latencyChanges : 0;
}

ReportedLatency DeviceSession::reportedLatency() const {
  return {int(BASS_ASIO_GetLatency(BASS_ASIO_TRUE)),
          int(BASS_ASIO_GetLatency(BASS_ASIO_FALSE))};
}

int DeviceSession::preferredFrames() const {
  BASS_ASIO_INFO info{};
  // Asks the host again instead of using facts_, which may be out of date after a reset. Zero lets
  // a caller such as LatencyRunner keep the size it had.
  return BASS_ASIO_GetInfo(&info) ? int(info.bufpref) : 0;
}

bool openChecked(DeviceSession &session, const std::string &wanted,
                 const std::vector<SettingAssignment> &settings, int output,
                 int input, std::string *error) {
  const std::optional<DeviceSummary> device = findDevice(wanted, error);
  if (!device) return false;
  // The channels are checked only after a successful open, which fills in the names they are
  // counted by. If that check fails, the session stays open until it is destroyed. The buffer size
  // is left to checkBuffer().
  return session.open(*device, settings, error) &&
         session.checkChannels(output, input, error);
}

}  // namespace quorvel::probe
