/*
 * Holds one audio device open and runs a ProbeLoop on one input and one output of it. open comes
 * first: it applies the settings and fills facts_, which the channel and buffer checks and later
 * messages rely on. start and stop may then alternate on the same open device, as LatencyRunner
 * does for each run, while lost and xruns read the device's status. Two flags record what must be
 * undone, so the destructor can end a session left at any stage.
 */
#include "DeviceSession.h"

#include <cstdio>
#include <cstring>

namespace quorvel::probe {

namespace {

// Meant for an accepted setting: any value but the next-start one reads as "at once", and open has
// already turned away 0, the refusal.
QString appliedText(DWORD applied) {
  return applied == BASS_ASIO_APPLIED_NEXTSTART ? "at the next start"
                                                : "at once";
}

}  // namespace

// The stream is stopped before the device is freed.
DeviceSession::~DeviceSession() {
  stop();
  if (initialised_) BASS_ASIO_Free();
}

bool DeviceSession::open(const DeviceSummary &device,
                         const std::vector<SettingAssignment> &settings,
                         QString *error) {
  if (!BASS_ASIO_Init(device.index, BASS_ASIO_THREAD)) {
    *error = QString("could not open %1: %2").arg(device.name, hostErrorText());
    return false;
  }
  // Set before the settings are tried, so that the destructor frees the device even when open
  // returns false further down.
  initialised_ = true;
  for (const SettingAssignment &setting : settings) {
    const DWORD applied =
        BASS_ASIO_SettingSet(setting.id.constData(), setting.value.constData());
    if (applied == 0) {
      *error = QString(
                   "%1 refuses setting %2=%3 (unknown, read-only or out "
                   "of range)")
                   .arg(device.name, QString::fromLocal8Bit(setting.id),
                        QString::fromLocal8Bit(setting.value));
      return false;
    }
    if (verbose_)
      std::fprintf(stderr, "quorvel-probe: set %s=%s, applied %s\n",
                   setting.id.constData(), setting.value.constData(),
                   qPrintable(appliedText(applied)));
  }
  // Read after the settings, so that the later checks go by the device as they left it.
  facts_ = readCurrentDevice(device);
  if (!facts_.opened) {
    *error = QString("could not read %1: %2").arg(device.name, facts_.error);
    return false;
  }
  return true;
}

// Channels count from 0: with two of them, 0 and 1 pass and 2 is reported as outside "0 to 1". A
// device without such channels gets its own wording, since the range would read "0 to -1". The
// output is checked first, and only the first problem is reported.
bool DeviceSession::checkChannels(int output, int input, QString *error) const {
  const auto outOfRange = [&](const char *what, int channel, qsizetype count) {
    *error =
        count == 0
            ? QString("%1 has no %2 channels").arg(facts_.summary.name, what)
            : QString(
                  "%1 channel %2 is out of range: %3 has %4 (0 to "
                  "%5)")
                  .arg(what)
                  .arg(channel)
                  .arg(facts_.summary.name)
                  .arg(count)
                  .arg(count - 1);
    return false;
  };
  if (output < 0 || output >= facts_.outputs.size())
    return outOfRange("output", output, facts_.outputs.size());
  if (input < 0 || input >= facts_.inputs.size())
    return outOfRange("input", input, facts_.inputs.size());
  return true;
}

bool DeviceSession::checkBuffer(int frames, QString *error) const {
  if (facts_.buffers.accepts(frames)) return true;
  *error = QString("%1 does not take a buffer of %2 frames: it takes %3")
               .arg(facts_.summary.name)
               .arg(frames)
               .arg(facts_.buffers.describe());
  return false;
}

// Routes both channels to the same callback, with `loop` as its user pointer. The loop is not
// copied, so it must outlive the stream, until stop returns. An empty result means nothing is
// running, with the reason in `error`.
std::optional<RunningStream> DeviceSession::start(int frames, int output,
                                                  int input, ProbeLoop &loop,
                                                  QString *error) {
  const bool routed = BASS_ASIO_ChannelEnable(BASS_ASIO_TRUE, DWORD(input),
                                              &ProbeLoop::callback, &loop) &&
                      BASS_ASIO_ChannelSetFormat(BASS_ASIO_TRUE, DWORD(input),
                                                 BASS_ASIO_FORMAT_FLOAT) &&
                      BASS_ASIO_ChannelEnable(BASS_ASIO_FALSE, DWORD(output),
                                              &ProbeLoop::callback, &loop) &&
                      BASS_ASIO_ChannelSetFormat(BASS_ASIO_FALSE, DWORD(output),
                                                 BASS_ASIO_FORMAT_FLOAT);
  if (!routed) {
    *error = QString("could not set up the channels of %1: %2")
                 .arg(facts_.summary.name, hostErrorText());
    return std::nullopt;
  }
  if (!BASS_ASIO_Start(DWORD(frames), 0)) {
    *error = QString("%1 did not start at %2 frames: %3")
                 .arg(facts_.summary.name)
                 .arg(frames)
                 .arg(hostErrorText());
    return std::nullopt;
  }
  // Set as soon as the device runs, so that stop and the destructor will end it.
  started_ = true;
  BASS_ASIO_STATUS status{};
  BASS_ASIO_GetStatus(&status);
  // These values are read after the start because they can differ from what was asked.
  // LatencyRunner::runOnce compares this rate with the one it prepared the loop for, and starts
  // again if they differ.
  RunningStream stream;
  stream.frames = int(status.frames);
  stream.sampleRate = BASS_ASIO_GetRate();
  stream.inputLatency = int(BASS_ASIO_GetLatency(BASS_ASIO_TRUE));
  stream.outputLatency = int(BASS_ASIO_GetLatency(BASS_ASIO_FALSE));
  if (verbose_)
    std::fprintf(stderr,
                 "quorvel-probe: started %s at %d frames, output %d, input "
                 "%d\n",
                 qPrintable(facts_.summary.name), stream.frames, output, input);
  return stream;
}

void DeviceSession::stop() {
  // Makes repeated calls do nothing, including the destructor's after an explicit stop.
  if (!started_) return;
  BASS_ASIO_Stop();
  started_ = false;
  if (verbose_)
    std::fprintf(stderr, "quorvel-probe: stopped %s\n",
                 qPrintable(facts_.summary.name));
}

// Empty while the device keeps running, otherwise the reason it was lost. A status that cannot be
// read counts as a loss, so waiting loops end.
std::optional<QString> DeviceSession::lost() const {
  BASS_ASIO_STATUS status{};
  if (!BASS_ASIO_GetStatus(&status))
    return QString("its status cannot be read: %1").arg(hostErrorText());
  if (status.lost != DWORD(BASS_ASIO_TRUE)) return std::nullopt;
  // The length is bounded by the array, so a reason that fills it without a closing null is not
  // read past its end.
  const QString reason = QString::fromLocal8Bit(
      status.reason, qsizetype(strnlen(status.reason, sizeof status.reason)));
  return reason.isEmpty() ? QString("it stopped by itself") : reason;
}

// Gives the device's running count, not that of one run: runOnce subtracts an earlier reading, so
// 3 before and 5 after make 2.
DWORD DeviceSession::xruns() const {
  BASS_ASIO_STATUS status{};
  return BASS_ASIO_GetStatus(&status) ? status.xruns : 0;
}

bool openChecked(DeviceSession &session, const QString &wanted,
                 const std::vector<SettingAssignment> &settings, int output,
                 int input, QString *error) {
  const std::optional<DeviceSummary> device = findDevice(wanted, error);
  if (!device) return false;
  // The channel check needs the facts that open reads, hence this order. If it fails, the device
  // stays open until the session is destroyed.
  return session.open(*device, settings, error) &&
         session.checkChannels(output, input, error);
}

}  // namespace quorvel::probe
