/*
 * Opens one direction of a PCM, probes what it accepts and sets it up for a start. open settles
 * the channel count, a rate near 48000 and the channel names; the probes then each narrow a fresh
 * parameter space through baseParams, without installing anything on the device. configure narrows
 * once more with the figures of the start and is the step that commits them. A non-null pcm_ means
 * open, and close clears the figures together with the handle.
 */
#include "AlsaStream.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "AlsaQuiet.h"

namespace quorvel::bassasio::alsa {

namespace {

constexpr unsigned kPreferredRate = 48000;

// hw_params of alsa-lib's own allocation, freed with the scope.
struct HwParams {
  HwParams() { snd_pcm_hw_params_malloc(&params); }
  ~HwParams() { snd_pcm_hw_params_free(params); }
  HwParams(const HwParams &) = delete;
  HwParams &operator=(const HwParams &) = delete;
  snd_pcm_hw_params_t *params = nullptr;
};

}  // namespace

snd_pcm_format_t alsaFormat(HardwareFormat format) {
  switch (format) {
    case HardwareFormat::float32:
      return SND_PCM_FORMAT_FLOAT_LE;
    case HardwareFormat::s32:
      return SND_PCM_FORMAT_S32_LE;
    case HardwareFormat::s24in32:
      return SND_PCM_FORMAT_S24_LE;
    case HardwareFormat::s24packed:
      return SND_PCM_FORMAT_S24_3LE;
    case HardwareFormat::s16:
      break;
  }
  return SND_PCM_FORMAT_S16_LE;
}

int AlsaStream::open(const std::string &pcmName, Direction direction) {
  // Lets a stream be reopened: the old handle is released and its figures cleared before new ones
  // are read.
  close();
  silencePluginMessages();
  direction_ = direction;
  // Without NONBLOCK the open of a busy hw device waits until it is free.
  const int result =
      snd_pcm_open(&pcm_, pcmName.c_str(),
                   direction == Direction::input ? SND_PCM_STREAM_CAPTURE
                                                 : SND_PCM_STREAM_PLAYBACK,
                   SND_PCM_NONBLOCK);
  if (result < 0) {
    // isOpen and close both go by this pointer, so it must be null after a failed open.
    pcm_ = nullptr;
    return result;
  }
  HwParams any;
  if (snd_pcm_hw_params_any(pcm_, any.params) < 0) {
    close();
    return -EINVAL;
  }
  unsigned minimum = 0, maximum = 0;
  snd_pcm_hw_params_get_channels_min(any.params, &minimum);
  snd_pcm_hw_params_get_channels_max(any.params, &maximum);
  channels_ = channelsFromRange(int(minimum), int(maximum));
  unsigned rate = kPreferredRate;
  int dir = 0;
  // The channel count is fixed before the rate, so the rate found is one the device takes with
  // that many channels. set_rate_near writes the rate it settled on back into rate.
  if (channels_ <= 0 ||
      snd_pcm_hw_params_set_channels(pcm_, any.params, unsigned(channels_)) <
          0 ||
      snd_pcm_hw_params_set_rate_near(pcm_, any.params, &rate, &dir) < 0) {
    close();
    return -EINVAL;
  }
  rate_ = rate;
  readChannelMap();
  return 0;
}

void AlsaStream::close() {
  if (pcm_ != nullptr) snd_pcm_close(pcm_);
  pcm_ = nullptr;
  channels_ = 0;
  rate_ = 0;
  names_.clear();
  config_ = {};
}

void AlsaStream::readChannelMap() {
  std::vector<std::string> map;
  snd_pcm_chmap_query_t **maps = snd_pcm_query_chmaps(pcm_);
  if (maps != nullptr) {
    for (snd_pcm_chmap_query_t **m = maps; *m != nullptr; ++m) {
      // Takes the first map with as many channels as were opened; with no match the map stays
      // empty and the names are numbered.
      if (int((*m)->map.channels) != channels_) continue;
      for (unsigned c = 0; c < (*m)->map.channels; ++c) {
        const char *name =
            snd_pcm_chmap_name(snd_pcm_chmap_position((*m)->map.pos[c]));
        // An unnamed position is kept as an empty entry, which makes channelNames fall back to
        // numbers.
        map.emplace_back(name != nullptr ? name : "");
      }
      break;
    }
    snd_pcm_free_chmaps(maps);
  }
  names_ = quorvel::bassasio::alsa::channelNames(direction_, channels_, map);
}

bool AlsaStream::setRate(unsigned rate) {
  HwParams params;
  // baseParams pins a non-zero rate_, so testing 44100 while it holds 48000 would fail on any
  // device. Zero lifts that limit, and a refused rate puts the previous one back.
  const unsigned previous = std::exchange(rate_, 0);  // any rate, to test
  const bool accepted =
      baseParams(params.params, Access::automatic) &&
      snd_pcm_hw_params_test_rate(pcm_, params.params, rate, 0) >= 0;
  rate_ = accepted ? rate : previous;
  return accepted;
}

// Starts from the full space on each call, so one probe's limits do not carry over into the next.
// The caller owns params and may narrow them further.
bool AlsaStream::baseParams(snd_pcm_hw_params_t *params, Access access) const {
  if (pcm_ == nullptr || snd_pcm_hw_params_any(pcm_, params) < 0) return false;
  bool mmap = false;
  return chooseAccess(params, access, mmap) &&
         snd_pcm_hw_params_set_channels(pcm_, params, unsigned(channels_)) >=
             0 &&
         (rate_ == 0 ||
          snd_pcm_hw_params_set_rate(pcm_, params, rate_, 0) >= 0);
}

// Automatic tries mmap first and falls back to read/write; an explicit mmap request fails instead
// of falling back. The mmap flag tells the caller which one was set.
bool AlsaStream::chooseAccess(snd_pcm_hw_params_t *params, Access access,
                              bool &mmap) const {
  // Interleaved only: one buffer per direction, converted with a stride.
  if (access != Access::readWrite &&
      snd_pcm_hw_params_set_access(pcm_, params,
                                   SND_PCM_ACCESS_MMAP_INTERLEAVED) >= 0) {
    mmap = true;
    return true;
  }
  if (access == Access::mmap) return false;
  mmap = false;
  return snd_pcm_hw_params_set_access(pcm_, params,
                                      SND_PCM_ACCESS_RW_INTERLEAVED) >= 0;
}

bool AlsaStream::acceptsFormat(HardwareFormat format) const {
  HwParams params;
  return baseParams(params.params, Access::automatic) &&
         snd_pcm_hw_params_test_format(pcm_, params.params,
                                       alsaFormat(format)) >= 0;
}

// The period count is fixed first because it limits the sizes: a device with a 1024-frame buffer
// at most can take 512 frames with 2 periods but not with 3.
bool AlsaStream::acceptsPeriod(int frames, int periods) const {
  HwParams params;
  return baseParams(params.params, Access::automatic) &&
         snd_pcm_hw_params_set_periods(pcm_, params.params, unsigned(periods),
                                       0) >= 0 &&
         snd_pcm_hw_params_test_period_size(pcm_, params.params,
                                            snd_pcm_uframes_t(frames), 0) >= 0;
}

// A failure gives {0, 0}, which offeredPeriodSizes answers with no sizes.
std::pair<int, int> AlsaStream::periodRange(int periods) const {
  HwParams params;
  if (!baseParams(params.params, Access::automatic) ||
      snd_pcm_hw_params_set_periods(pcm_, params.params, unsigned(periods), 0) <
          0)
    return {0, 0};
  snd_pcm_uframes_t minimum = 0, maximum = 0;
  int dir = 0;
  snd_pcm_hw_params_get_period_size_min(params.params, &minimum, &dir);
  snd_pcm_hw_params_get_period_size_max(params.params, &maximum, &dir);
  // Inexact bounds (dir != 0) lie between integers: stay inside them.
  constexpr snd_pcm_uframes_t kLargest = 1 << 16;
  // Keeps the result between 1 and 65536, so a plug-in's huge maximum still fits an int.
  return {int(std::max<snd_pcm_uframes_t>(minimum, 1)),
          int(std::min(maximum, kLargest))};
}

bool AlsaStream::configure(const StreamSetup &setup) {
  HwParams params;
  bool mmap = false;
  // Does not use baseParams: channels and rate come from the setup here, not from the figures
  // found at open. Access is set before the format is chosen, so the formats are tested under the
  // access that will be used.
  if (pcm_ == nullptr || snd_pcm_hw_params_any(pcm_, params.params) < 0 ||
      !chooseAccess(params.params, setup.access, mmap))
    return false;
  const auto format = chooseFormat(setup.format, [&](HardwareFormat f) {
    return snd_pcm_hw_params_test_format(pcm_, params.params, alsaFormat(f)) >=
           0;
  });
  if (!format) return false;
  // The count asked for, else the other of the two we take.
  int periods = setup.periods;
  // A refused 2 becomes 3, and any other refused count becomes 2. The replacement is not tested
  // here; set_periods below fails if the device refuses it too.
  if (snd_pcm_hw_params_test_periods(pcm_, params.params, unsigned(periods),
                                     0) < 0)
    periods = periods == 2 ? 3 : 2;
  // Each call narrows the same space, with direction 0 asking for the exact value, so a start
  // never runs at a rate or period other than the one requested. The final snd_pcm_hw_params
  // installs the result on the device.
  if (snd_pcm_hw_params_set_format(pcm_, params.params, alsaFormat(*format)) <
          0 ||
      snd_pcm_hw_params_set_channels(pcm_, params.params,
                                     unsigned(setup.channels)) < 0 ||
      snd_pcm_hw_params_set_rate(pcm_, params.params, setup.rate, 0) < 0 ||
      snd_pcm_hw_params_set_periods(pcm_, params.params, unsigned(periods), 0) <
          0 ||
      snd_pcm_hw_params_set_period_size(
          pcm_, params.params, snd_pcm_uframes_t(setup.period), 0) < 0 ||
      snd_pcm_hw_params(pcm_, params.params) < 0)
    return false;
  // Read back from the device's parameters; 2 periods of 256 frames make 512.
  snd_pcm_uframes_t buffer = 0;
  snd_pcm_hw_params_get_buffer_size(params.params, &buffer);

  snd_pcm_sw_params_t *sw = nullptr;
  snd_pcm_sw_params_malloc(&sw);
  snd_pcm_uframes_t boundary = 0;
  // Started explicitly, both directions together; woken per period.
  const bool swSet =
      snd_pcm_sw_params_current(pcm_, sw) >= 0 &&
      snd_pcm_sw_params_get_boundary(sw, &boundary) >= 0 &&
      snd_pcm_sw_params_set_start_threshold(pcm_, sw, boundary) >= 0 &&
      snd_pcm_sw_params_set_stop_threshold(pcm_, sw, buffer) >= 0 &&
      snd_pcm_sw_params_set_avail_min(pcm_, sw,
                                      snd_pcm_uframes_t(setup.period)) >= 0 &&
      snd_pcm_sw_params(pcm_, sw) >= 0;
  // Freed before the result is checked, so the failure path does not leak it.
  snd_pcm_sw_params_free(sw);
  if (!swSet) return false;

  // Stored only after both parameter sets are accepted; a failed configure leaves the earlier
  // config_ in place.
  config_ = {*format, mmap, setup.period, periods, int(buffer)};
  return true;
}

}  // namespace quorvel::bassasio::alsa
