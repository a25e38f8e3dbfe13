/*
 * Presents one or two PCMs as a single device with one rate, one range of period sizes and one set
 * of settings. open() opens the PCMs, brings them to a common rate and negotiates the sizes;
 * start() configures each open stream and hands both to the cycle; stop() and close() undo this in
 * reverse. Settings are kept in choices_, apart from what the streams are running with, so a
 * change made while started waits for a later start. A positive sizes_.minimum marks the device as
 * open.
 */
#include "AlsaDevice.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "BufferGrid.h"
#include "SettingText.h"

namespace quorvel::bassasio::alsa {

namespace {

// Before a device is open there are no constraints to go by.
constexpr int kSmallestPeriod = 16;
constexpr int kLargestPeriod = 16384;

using drivers::described;

}  // namespace

AlsaDevice::AlsaDevice(AlsaEndpoint endpoint)
    : endpoint_(std::move(endpoint)) {}

AlsaDevice::~AlsaDevice() { close(); }

// Pairs each direction with its stream, so that other methods can treat both directions alike.
AlsaStream &AlsaDevice::stream(Direction direction) {
  return direction == Direction::input ? capture_ : playback_;
}

const AlsaStream &AlsaDevice::stream(Direction direction) const {
  return direction == Direction::input ? capture_ : playback_;
}

// Closes first, so it can be called again on an open device. Each failure closes whatever did
// open, for instance a capture whose playback was busy. close() leaves openError_ alone, so
// openFailure() can still tell the reason.
bool AlsaDevice::open() {
  close();
  if (!openStreams()) {
    close();
    return false;
  }
  negotiateSizes();
  // No size suits every open stream. Failing here also keeps the rule that an open device has a
  // positive minimum.
  if (sizes_.minimum <= 0) {
    openError_ = -EINVAL;
    close();
    return false;
  }
  return true;
}

const char *AlsaDevice::openFailure() const {
  switch (openError_) {
    case 0:
      return nullptr;
    case -EBUSY:
      return "device busy";
    case -ENOENT:
    case -ENODEV:
      return "no such device";
    case -EACCES:
    case -EPERM:
      return "no permission";
    case -EINVAL:
      return "device refuses its settings";
    default:
      return "device failed to open";
  }
}

bool AlsaDevice::openStreams() {
  // A direction without a PCM keeps -ENOENT, which is not an error as long as the other one opens.
  int captureError = -ENOENT, playbackError = -ENOENT;
  if (!endpoint_.capturePcm.empty())
    captureError = capture_.open(endpoint_.capturePcm, Direction::input);
  if (!endpoint_.playbackPcm.empty())
    playbackError = playback_.open(endpoint_.playbackPcm, Direction::output);
  // A busy direction makes the device busy; a configured PCM that only
  // plays (or only records) simply has no channels the other way.
  for (int error : {captureError, playbackError}) {
    if (error == -EBUSY) {
      openError_ = error;
      return false;
    }
  }
  if (!capture_.isOpen() && !playback_.isOpen()) {
    // The capture's error is the one told when both were tried: -EACCES there and -ENOENT on the
    // playback read as "no permission".
    openError_ = endpoint_.capturePcm.empty() ? playbackError : captureError;
    return false;
  }
  // Both directions run at one rate: the playback's.
  if (capture_.isOpen() && playback_.isOpen() &&
      capture_.rate() != playback_.rate() &&
      !capture_.setRate(playback_.rate())) {
    // One handler call serves a period of both streams, so differing rates would make them drift
    // apart. With the playback at 48000 and the capture at 44100, the capture has to accept 48000
    // or the open fails.
    openError_ = -EINVAL;
    return false;
  }
  openError_ = 0;
  return true;
}

// Intersects the ranges of the open streams: 64 to 4096 and 128 to 2048 give 128 to 2048. Within
// that, a size has to be accepted by each open stream. The ranges depend on the number of periods,
// so a change of choices_.periods calls for a new negotiation.
void AlsaDevice::negotiateSizes() {
  int minimum = 0, maximum = 1 << 30;
  for (const AlsaStream *s : {&capture_, &playback_}) {
    if (!s->isOpen()) continue;
    const auto [low, high] = s->periodRange(choices_.periods);
    minimum = std::max(minimum, low);
    maximum = std::min(maximum, high);
  }
  const int periods = choices_.periods;
  sizes_ = offeredPeriodSizes(
      minimum, maximum, choices_.period, [this, periods](int frames) {
        for (const AlsaStream *s : {&capture_, &playback_})
          if (s->isOpen() && !s->acceptsPeriod(frames, periods)) return false;
        return true;
      });
}

void AlsaDevice::close() {
  // The cycle thread uses the PCMs until it is joined, so it stops before they close.
  stop();
  capture_.close();
  playback_.close();
  sizes_ = {};
}

int AlsaDevice::channelCount(Direction direction) const {
  return stream(direction).channels();
}

// The index is not checked: it has to be at least 0 and below channelCount() for that direction.
std::string AlsaDevice::channelName(Direction direction, int channel) const {
  return stream(direction).channelNames()[std::size_t(channel)];
}

double AlsaDevice::sampleRate() const {
  return playback_.isOpen() ? playback_.rate() : capture_.rate();
}

// With 256 frames, 3 periods and a backlog of 40, the input gives 296 and the output 512. While
// started, the number of periods comes from the running stream, as choices_ may already hold one
// for the next start.
int AlsaDevice::latency(Direction direction, int frames) const {
  if (!stream(direction).isOpen()) return 0;
  // Input: the period waited for, plus what the capture still held.
  if (direction == Direction::input)
    return frames + (started_ ? cycle_.captureBacklog() : 0);
  // Output: a period written waits behind the rest of a full buffer.
  const int periods = started_ ? playback_.config().periods : choices_.periods;
  return (periods - 1) * frames;
}

bool AlsaDevice::start(const StreamRequest &request, CycleHandler &handler) {
  if (started_) return false;
  startFailure_ = nullptr;
  // Both streams share this setup, and only the channel count is changed for each. The period is
  // the caller's request.frames, not choices_.period, which merely steers the preferred size.
  StreamSetup setup;
  setup.format = choices_.format;
  setup.access = choices_.access;
  setup.rate = unsigned(sampleRate());
  setup.period = request.frames;
  setup.periods = choices_.periods;
  for (Direction d : {Direction::input, Direction::output}) {
    AlsaStream &s = stream(d);
    if (!s.isOpen()) continue;
    setup.channels = s.channels();
    if (!s.configure(setup)) {
      startFailure_ = d == Direction::input
                          ? "the capture side refused the buffer size"
                          : "the playback side refused the buffer size";
      return false;
    }
  }
  if (!cycle_.start(capture_, playback_, request, handler, events())) {
    startFailure_ = "the device did not start";
    return false;
  }
  // everStarted_ stays set after stop(), so the in-use figures and the xrun count still describe
  // the last run.
  started_ = everStarted_ = true;
  return true;
}

void AlsaDevice::stop() {
  // A device lost while running still counts as started, so this call is also what joins its ended
  // thread.
  if (!started_) return;
  cycle_.stop();
  started_ = false;
  // Stopped, the figures are those the next start takes: sizes chosen
  // while running apply now.
  if (sizes_.minimum <= 0) return;
  // A new number of periods changes the range itself, so it needs a full negotiation, which takes
  // in the chosen period as well. A new period alone just moves the preferred size. The exchange
  // clears the flag so that the work is done once.
  if (std::exchange(renegotiate_, false))
    negotiateSizes();
  else if (offersBufferSize(sizes_, choices_.period))
    sizes_.preferred = choices_.period;
}

bool AlsaDevice::takesFormat(HardwareFormat format) const {
  for (const AlsaStream *s : {&capture_, &playback_})
    if (s->isOpen() && !s->acceptsFormat(format)) return false;
  return true;
}

std::string AlsaDevice::formatInUse() const {
  if (!everStarted_) return "none yet";
  std::string in, out;
  if (capture_.isOpen()) in = hardwareFormatName(capture_.config().format);
  if (playback_.isOpen()) out = hardwareFormatName(playback_.config().format);
  // One name is enough when a single direction is open or both agree; otherwise the result reads
  // like "S16_LE in, S32_LE out".
  if (in.empty() || in == out) return out.empty() ? in : out;
  if (out.empty()) return in;
  return in + " in, " + out + " out";
}

std::string AlsaDevice::accessInUse() const {
  if (!everStarted_) return "none yet";
  // The playback's access stands for both directions when both are open.
  const AlsaStream &s = playback_.isOpen() ? playback_ : capture_;
  std::string access = s.config().mmap ? "mmap" : "read/write";
  if (capture_.isOpen() && playback_.isOpen())
    access += cycle_.linked() ? ", linked" : ", started together";
  return access;
}

// The editable entries show choices_, which may differ from the running stream until the next
// start; the in-use figures show what the streams were configured with.
std::vector<Setting> AlsaDevice::settings() const {
  using Kind = Setting::Kind;
  const bool open = sizes_.minimum > 0;
  Setting period = described("period", "Period size (frames)", Kind::number,
                             std::to_string(choices_.period));
  period.minimum = open ? sizes_.minimum : kSmallestPeriod;
  period.maximum = open ? sizes_.maximum : kLargestPeriod;
  // A closed device, or a granularity of zero, gives a step of 1. applySetting() still checks the
  // value against the sizes on offer.
  period.step = open && sizes_.granularity > 0 ? sizes_.granularity : 1;

  Setting periods = described("periods", "Number of periods", Kind::choice,
                              std::to_string(choices_.periods));
  periods.choices = {"2", "3"};

  Setting format = described(
      "format", "Sample format", Kind::choice,
      choices_.format ? hardwareFormatName(*choices_.format) : "auto");
  format.choices = {"auto"};
  for (HardwareFormat f : kFormatPreference)
    format.choices.emplace_back(hardwareFormatName(f));

  Setting access =
      described("access", "Access", Kind::choice, accessName(choices_.access));
  access.choices = {"auto", "mmap", "rw"};

  return {
      period,
      periods,
      format,
      access,
      described(kPcmsSetting, "Configured PCMs to list", Kind::text,
                configuredPcmList(choices_.pcms)),
      described("hardware", "Hardware", Kind::figure, endpoint_.hardware),
      described("format-in-use", "Format in use", Kind::figure, formatInUse()),
      described("access-in-use", "Access in use", Kind::figure, accessInUse()),
      described("xruns", "Xruns since start", Kind::figure,
                std::to_string(everStarted_ ? cycle_.xruns() : 0)),
  };
}

SettingApplied AlsaDevice::whenApplied() const {
  return started_ ? SettingApplied::nextStart : SettingApplied::now;
}

// Each value is checked before it is stored, so a refused one leaves the earlier choice in place.
// The result tells the caller when an accepted value takes effect.
SettingApplied AlsaDevice::applySetting(const std::string &id,
                                        const std::string &value) {
  if (id == "period") {
    const auto frames = drivers::parseWholeNumber(value);
    const bool open = sizes_.minimum > 0;
    // An open device accepts just the sizes it offers. A closed one accepts 16 to 16384, and
    // open() later fits the choice to the hardware.
    if (!frames || (open && !offersBufferSize(sizes_, *frames)) ||
        (!open && (*frames < kSmallestPeriod || *frames > kLargestPeriod)))
      return SettingApplied::refused;
    choices_.period = *frames;
    // While running, the figures stay those of the running stream.
    if (open && !started_) sizes_.preferred = *frames;
    return whenApplied();
  }
  if (id == "periods") {
    const auto count = drivers::parseWholeNumber(value);
    if (!count || (*count != 2 && *count != 3)) return SettingApplied::refused;
    choices_.periods = *count;
    // Open and stopped, the sizes are negotiated at once. While started, the flag leaves that to
    // stop(), so the offered sizes keep matching the running stream. When closed, open() will
    // negotiate anyway.
    if (sizes_.minimum > 0 && !started_) negotiateSizes();
    renegotiate_ = started_;
    return whenApplied();
  }
  if (id == "format") {
    const auto format = formatFromName(value);
    // formatFromName() gives none both for "auto" and for an unknown name, so the text itself has
    // to tell them apart. Storing none means automatic choice.
    if (!format && value != "auto") return SettingApplied::refused;
    // An open device says what it takes; a start would quietly use
    // another format instead.
    if (format && !takesFormat(*format)) return SettingApplied::refused;
    choices_.format = format;
    return whenApplied();
  }
  if (id == "access") {
    const auto access = accessFromName(value);
    if (!access) return SettingApplied::refused;
    choices_.access = *access;
    return whenApplied();
  }
  if (id == kPcmsSetting) {
    // Read when devices are listed next, from the values stored then.
    choices_.pcms = value;
    return SettingApplied::nextListing;
  }
  // Unknown ids end here, and so do the entries that are only shown, such as "xruns" and
  // "hardware".
  return SettingApplied::refused;
}

}  // namespace quorvel::bassasio::alsa
