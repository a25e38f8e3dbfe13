/*
 * Records callbacks, joins and formats per channel and turns them into the groups a device serves.
 * Joins are one level deep: a joined channel points straight at its leader and has its own
 * callback cleared by the join. The setters only change this record; groups() reads it and returns
 * separate copies.
 */
#include "ChannelGroups.h"

#include <algorithm>

namespace quorvel::bassasio {

ChannelSetup::ChannelSetup(int channelCount)
    : channels_(size_t(std::max(channelCount, 0))) {}

void ChannelSetup::enable(DWORD channel, ASIOPROC *proc, void *user) {
  Channel &c = channels_[channel];
  c.proc = proc;
  c.user = user;
  // A channel given a callback of its own leads its own group.
  if (proc) unjoin(channel);
}

bool ChannelSetup::join(DWORD channel, DWORD target) {
  // The target must not be joined itself, which lets groupOf() find the leader in one step.
  if (channel == target || channels_[target].joinedTo) return false;
  // Channels joined to `channel` follow it to its new group.
  for (Channel &c : channels_)
    if (c.joinedTo == channel) c.joinedTo = target;
  Channel &c = channels_[channel];
  c.joinedTo = target;
  c.joinSequence = nextJoinSequence_++;
  c.proc = nullptr;
  c.user = nullptr;
  return true;
}

// join() cleared the callback, so a channel released from a join needs enable() before it can lead
// a group.
void ChannelSetup::unjoin(DWORD channel) {
  channels_[channel].joinedTo.reset();
}

// groups() dereferences codecFor() of this value unchecked, so the caller passes only formats
// codecFor() knows.
void ChannelSetup::setFormat(DWORD channel, DWORD format) {
  channels_[channel].format = format;
}

DWORD ChannelSetup::groupOf(DWORD channel) const {
  return channels_[channel].joinedTo.value_or(channel);
}

std::vector<ChannelGroup> ChannelSetup::groups() const {
  std::vector<ChannelGroup> result;
  for (DWORD first = 0; first < channels_.size(); ++first) {
    const Channel &leader = channels_[first];
    // Channels joined to a leader without a callback end up in no group.
    if (!leader.proc || leader.joinedTo) continue;
    std::vector<DWORD> members;
    for (DWORD c = 0; c < channels_.size(); ++c)
      if (channels_[c].joinedTo == first) members.push_back(c);
    // Joining 3 and then 1 to channel 0 gives the order 0, 3, 1.
    std::sort(members.begin(), members.end(), [this](DWORD a, DWORD b) {
      return channels_[a].joinSequence < channels_[b].joinSequence;
    });
    ChannelGroup group;
    group.firstChannel = first;
    group.channels.push_back(int(first));
    for (DWORD m : members) group.channels.push_back(int(m));
    group.proc = leader.proc;
    group.user = leader.user;
    // The whole group takes the format of its first channel.
    group.codec = *codecFor(leader.format);
    result.push_back(std::move(group));
  }
  return result;
}

}  // namespace quorvel::bassasio
