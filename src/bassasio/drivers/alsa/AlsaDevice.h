// One ALSA device: a card's PCM device (hw:N,M) or a PCM of the user's
// configuration, for capture, playback or both. Open holds the PCMs, so a
// device another program uses fails to open; start negotiates the period,
// format and access and runs the cycle thread.
#pragma once

#include <string>

#include "AlsaCycle.h"
#include "AlsaSettings.h"
#include "AlsaStream.h"
#include "Driver.h"

namespace quorvel::bassasio::alsa {

struct AlsaEndpoint {
  std::string name;         // as listed
  std::string capturePcm;   // empty: no capture
  std::string playbackPcm;  // empty: no playback
  std::string hardware;     // the card's or the configuration's own name
};

class AlsaDevice final : public Driver {
 public:
  explicit AlsaDevice(AlsaEndpoint endpoint);
  ~AlsaDevice() override;

  std::string name() const override { return endpoint_.name; }
  std::string typeId() const override { return kTypeId; }
  bool open() override;
  // From the errno of the failed open: "device busy", "no such device".
  const char *openFailure() const override;
  void close() override;

  int channelCount(Direction direction) const override;
  std::string channelName(Direction direction, int channel) const override;
  double sampleRate() const override;
  BufferSizes bufferSizes() const override { return sizes_; }
  int latency(Direction direction, int frames) const override;

  bool start(const StreamRequest &request, CycleHandler &handler) override;
  const char *startFailure() const override { return startFailure_; }
  void stop() override;

  std::vector<Setting> settings() const override;
  SettingApplied applySetting(const std::string &id,
                              const std::string &value) override;

 private:
  AlsaStream &stream(Direction direction);
  const AlsaStream &stream(Direction direction) const;
  bool openStreams();
  void negotiateSizes();
  std::string formatInUse() const;
  std::string accessInUse() const;
  SettingApplied whenApplied() const;
  // Whether every open direction takes `format`; true while closed.
  bool takesFormat(HardwareFormat format) const;

  const AlsaEndpoint endpoint_;
  AlsaStream capture_, playback_;
  AlsaChoices choices_;
  BufferSizes sizes_;
  int openError_ = 0;
  bool started_ = false;
  const char *startFailure_ = nullptr;
  bool everStarted_ = false;
  bool renegotiate_ = false;  // periods chosen while started
  AlsaCycle cycle_;
};

}  // namespace quorvel::bassasio::alsa
