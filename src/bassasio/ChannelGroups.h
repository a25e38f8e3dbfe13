// The channels of one direction of a device as the user set them up:
// callbacks, joins and formats; and the groups they form when the device
// starts (an enabled channel followed by the channels joined to it).
#pragma once

#include <optional>
#include <vector>

#include "BassASIO.h"
#include "SampleFormat.h"

namespace quorvel::bassasio {

struct ChannelGroup {
  DWORD firstChannel = 0;     // the enabled channel the others are joined to
  std::vector<int> channels;  // firstChannel, then the joined ones in order
  ASIOPROC *proc = nullptr;
  void *user = nullptr;
  SampleConverter codec{};
};

class ChannelSetup {
 public:
  explicit ChannelSetup(int channelCount = 0);

  int count() const { return int(channels_.size()); }
  bool exists(DWORD channel) const { return channel < channels_.size(); }

  // The caller has checked that the channels exist.
  void enable(DWORD channel, ASIOPROC *proc, void *user);
  // False if `channel` would join itself or a channel that is itself joined.
  bool join(DWORD channel, DWORD target);
  void unjoin(DWORD channel);
  void setFormat(DWORD channel, DWORD format);

  DWORD groupOf(DWORD channel) const;
  DWORD formatOf(DWORD channel) const { return channels_[channel].format; }

  // The groups of the enabled channels, in channel order.
  std::vector<ChannelGroup> groups() const;

 private:
  struct Channel {
    ASIOPROC *proc = nullptr;
    void *user = nullptr;
    std::optional<DWORD> joinedTo;
    long joinSequence = 0;  // keeps the order in which channels were joined
    DWORD format = BASS_ASIO_FORMAT_FLOAT;
  };
  std::vector<Channel> channels_;
  long nextJoinSequence_ = 1;
};

}  // namespace quorvel::bassasio
