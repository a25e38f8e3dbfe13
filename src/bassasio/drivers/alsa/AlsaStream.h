// One direction of an ALSA PCM: opened without blocking on a busy device,
// probed for what it accepts, then set up for a start.
#pragma once

#include <alsa/asoundlib.h>

#include <string>
#include <vector>

#include "AlsaNegotiation.h"
#include "Driver.h"
#include "SampleConverters.h"

namespace quorvel::bassasio::alsa {

enum class Access { automatic, mmap, readWrite };

// What a start asks of one stream.
struct StreamSetup {
  std::optional<HardwareFormat> format;  // none: the best the device takes
  Access access = Access::automatic;
  unsigned rate = 0;
  int channels = 0;
  int period = 0;
  int periods = 2;
};

// What the device agreed to.
struct StreamConfig {
  HardwareFormat format = HardwareFormat::float32;
  bool mmap = false;
  int period = 0;
  int periods = 0;
  int bufferFrames = 0;
};

class AlsaStream {
 public:
  AlsaStream() = default;
  AlsaStream(const AlsaStream &) = delete;
  AlsaStream &operator=(const AlsaStream &) = delete;
  ~AlsaStream() { close(); }

  // 0 or a negative errno (-EBUSY: another program has it).
  int open(const std::string &pcmName, Direction direction);
  void close();
  bool isOpen() const { return pcm_ != nullptr; }
  snd_pcm_t *pcm() const { return pcm_; }

  // Figures from the device's constraints, valid once open.
  int channels() const { return channels_; }
  unsigned rate() const { return rate_; }
  const std::vector<std::string> &channelNames() const { return names_; }
  // Whether a start with these figures and `periods` would be accepted.
  bool acceptsPeriod(int frames, int periods) const;
  bool acceptsFormat(HardwareFormat format) const;
  // The smallest and largest period with `periods` periods (0 if none).
  std::pair<int, int> periodRange(int periods) const;
  // Fixes the rate both directions run at (the playback's when duplex).
  bool setRate(unsigned rate);

  // hw and sw parameters for a start; false if the device refuses them.
  bool configure(const StreamSetup &setup);
  const StreamConfig &config() const { return config_; }

 private:
  // The device's configuration space narrowed to our channels and rate
  // (and access, when given); false if even that is refused.
  bool baseParams(snd_pcm_hw_params_t *params, Access access) const;
  bool chooseAccess(snd_pcm_hw_params_t *params, Access access,
                    bool &mmap) const;
  void readChannelMap();

  snd_pcm_t *pcm_ = nullptr;
  Direction direction_ = Direction::input;
  int channels_ = 0;
  unsigned rate_ = 0;
  std::vector<std::string> names_;
  StreamConfig config_;
};

snd_pcm_format_t alsaFormat(HardwareFormat format);

}  // namespace quorvel::bassasio::alsa
