// Channels (enable, join, format, info) and the device's figures.
#include <algorithm>

#include "AsioExpectations.h"
#include "AsioSession.h"

namespace quorvel::fuzz {

// Drives the channel calls and the device's figures with arguments read from the input, and
// compares each answer with a prediction made from the session's own state. The channel calls draw
// their arguments, work out the expected code with channelFailure(), make the call and pass the
// result to expectResult() before another host call can replace the error code. Changes that
// succeed are then read back through channelInfo(). enable() and join() also keep enabled_ in step
// with the host, because arm() later decides from it which callbacks may run.
void AsioSession::enable() {
  const bool input = pickInput();
  const DWORD channel = pickChannel(input);
  const bool withProc = in_.below(4) != 0;
  // A channel such as 0xFFFFFFFF has no slot in channelExpectations, so the call gets this spare
  // object instead of an address past the array.
  static ChannelExpectation unused;
  void *user = channel < kMaxChannels ? &channelExpectations[input][channel]
                                      : static_cast<void *>(&unused);
  const BOOL result = BASS_ASIO_ChannelEnable(
      asTruth(input), channel, withProc ? &checkedChannelProc : nullptr, user);
  const DWORD failure = channelFailure(input, channel, true);
  expectResult(result, failure == BASS_ASIO_OK, failure);
  if (failure != BASS_ASIO_OK) return;
  // A successful call with a null callback switches the channel off, so the flag follows withProc
  // and not the success.
  enabled_[input][channel] = withProc;
  if (withProc) FUZZ_EXPECT(channelInfo(input, channel).group == channel);
}

void AsioSession::join() {
  const bool input = pickInput();
  const DWORD channel = pickChannel(input);
  int target;
  switch (in_.below(5)) {
    case 0:
      target = -1;
      break;
    case 1:
      target = int(channel);
      break;
    case 2:
      target = int(in_.u32());
      break;
    default:
      target = int(pickChannel(input));
      break;
  }
  DWORD failure = channelFailure(input, channel, true);
  if (failure == BASS_ASIO_OK && target != -1) {
    // The sign and range tests come first, so channelInfo() is asked only about a channel that
    // exists. The target must lead its own group: once 1 is joined to 0, joining 2 to 1 expects
    // ILLPARAM, because channel 1 reports group 0.
    if (target < 0 || DWORD(target) >= channelCount(input) ||
        DWORD(target) == channel ||
        channelInfo(input, DWORD(target)).group != DWORD(target))
      failure = BASS_ASIO_ERROR_ILLPARAM;
  }
  const BOOL result = BASS_ASIO_ChannelJoin(asTruth(input), channel, target);
  expectResult(result, failure == BASS_ASIO_OK, failure);
  if (failure != BASS_ASIO_OK) return;
  FUZZ_EXPECT(channelInfo(input, channel).group ==
              (target == -1 ? channel : DWORD(target)));
  // A joined channel gives up its callback.
  if (target != -1) enabled_[input][channel] = false;
}

void AsioSession::setFormat() {
  static const DWORD kFormats[] = {BASS_ASIO_FORMAT_16BIT,
                                   BASS_ASIO_FORMAT_32BIT,
                                   BASS_ASIO_FORMAT_FLOAT,
                                   0,
                                   18,
                                   1,
                                   0xFFFFFFFFu};
  const bool input = pickInput();
  const DWORD channel = pickChannel(input);
  const DWORD format = in_.flag() ? in_.pick(kFormats) : in_.u32();
  DWORD failure = channelFailure(input, channel, true);
  // The format is judged only after the channel passes, so a bad channel with a bad format expects
  // the channel's code.
  if (failure == BASS_ASIO_OK && !validFormat(format))
    failure = BASS_ASIO_ERROR_FORMAT;
  const BOOL result =
      BASS_ASIO_ChannelSetFormat(asTruth(input), channel, format);
  expectResult(result, failure == BASS_ASIO_OK, failure);
  if (failure == BASS_ASIO_OK)
    FUZZ_EXPECT(channelInfo(input, channel).format == format);
}

void AsioSession::channelGetInfo() {
  const bool input = pickInput();
  const DWORD channel = pickChannel(input);
  const bool null = in_.below(6) == 0;
  BASS_ASIO_CHANNELINFO info;
  const BOOL result =
      BASS_ASIO_ChannelGetInfo(asTruth(input), channel, null ? nullptr : &info);
  // A null pointer outranks the other failures, even with no device open. The last argument is
  // false because reading is allowed on a started device.
  const DWORD failure = null ? DWORD{BASS_ASIO_ERROR_ILLPARAM}
                             : channelFailure(input, channel, false);
  expectResult(result, failure == BASS_ASIO_OK, failure);
  if (failure != BASS_ASIO_OK) return;
  FUZZ_EXPECT(info.group < channelCount(input));
  FUZZ_EXPECT(validFormat(info.format));
}

// Rate, latency and the device's figures.
void AsioSession::figures() {
  const double rate = BASS_ASIO_GetRate();
  expectOutcome(initialised(), BASS_ASIO_ERROR_INIT);
  if (const auto *s = script()) FUZZ_EXPECT(rate == s->rate);
  if (!initialised()) FUZZ_EXPECT(rate == 0.0);

  const bool input = pickInput();
  const DWORD latency = BASS_ASIO_GetLatency(asTruth(input));
  expectOutcome(initialised(), BASS_ASIO_ERROR_INIT);
  // A negative scripted latency is expected back as 0. Without the clamp, -5 would be compared as
  // 4294967291.
  if (const auto *s = script())
    FUZZ_EXPECT(latency ==
                DWORD(std::max(input ? s->inputLatency : s->outputLatency, 0)));

  const bool null = in_.below(6) == 0;
  BASS_ASIO_INFO info;
  const BOOL result = BASS_ASIO_GetInfo(null ? nullptr : &info);
  expectResult(result, !null && initialised(),
               null ? BASS_ASIO_ERROR_ILLPARAM : BASS_ASIO_ERROR_INIT);
  // After a failure info may be unfilled, so nothing below may read it.
  if (!result) return;
  FUZZ_EXPECT(terminated(info.name, sizeof info.name));
  FUZZ_EXPECT(info.inputs == inputs_ && info.outputs == outputs_);
  if (const auto *s = script()) {
    FUZZ_EXPECT(int(info.bufmin) == s->sizes.minimum);
    FUZZ_EXPECT(int(info.bufmax) == s->sizes.maximum);
    FUZZ_EXPECT(int(info.bufpref) == s->sizes.preferred);
    FUZZ_EXPECT(int(info.bufgran) == s->sizes.granularity);
  }
}

}  // namespace quorvel::fuzz
