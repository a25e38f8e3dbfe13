#include "RelayRig.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "AsioRelay.h"
#include "DriverRegistry.h"
#include "ForwardingDriver.h"

namespace rt_test {
namespace {

// Hands the host a device the rig keeps, so the rig can pace its cycles
// whatever the host does with the driver it was given. The device's events
// (xruns) reach the host this wrapper is attached to.
class BorrowedDriver final
    : public quorvel::bassasio::testing::ForwardingDriver {
 public:
  using ForwardingDriver::ForwardingDriver;
  bool open() override {
    attachInner();
    return ForwardingDriver::open();
  }
};

bool stage(bool ok, const char *what) {
  if (!ok) std::fprintf(stderr, "relay set-up failed at %s\n", what);
  return ok;
}

constexpr DWORD kRelayStreamFlags = BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE;

}  // namespace

RelayRig::RelayRig(RelayLayout layout) {
  quorvel::bassasio::setDriverDiscovery([this] {
    quorvel::bassasio::DriverList devices;
    devices.push_back(std::make_unique<BorrowedDriver>(device_));
    return devices;
  });
  started_ = start(layout);
}

bool RelayRig::start(RelayLayout layout) {
  const bool mono = layout == RelayLayout::mono;
  if (!stage(BASS_Init(0, 44100, 0, nullptr, nullptr), "BASS_Init"))
    return false;
  if (!stage(BASS_ASIO_Init(0, BASS_ASIO_THREAD), "BASS_ASIO_Init"))
    return false;
  const double rate = BASS_ASIO_GetRate();
  StreamHandle = BASS_StreamCreate(DWORD(std::nearbyint(rate)), mono ? 1 : 2,
                                   kRelayStreamFlags, STREAMPROC_PUSH, nullptr);
  if (!stage(StreamHandle != 0, "BASS_StreamCreate")) return false;
  MonoInput = mono;

  // Lone ends: the last output, where no partner can join, fed from a
  // one-channel input group as the last input would give (the first input
  // is taken for its tone, so the level shows the audio went through).
  const bool lone = layout == RelayLayout::loneEnds;
  BASS_ASIO_INFO info{};
  if (!stage(BASS_ASIO_GetInfo(&info), "BASS_ASIO_GetInfo")) return false;
  const DWORD in = 0;
  const DWORD out = lone ? info.outputs - 1 : 0;
  InputChannels = (mono || lone) ? 1 : 2;
  OutputChannels = lone ? 1 : 2;

  bool channels =
      BASS_ASIO_ChannelEnable(BASS_ASIO_TRUE, in, AsioRelayProc, nullptr);
  if (!mono && !lone)
    channels = channels && BASS_ASIO_ChannelJoin(BASS_ASIO_TRUE, in + 1, in);
  channels = channels && BASS_ASIO_ChannelSetFormat(BASS_ASIO_TRUE, in,
                                                    BASS_ASIO_FORMAT_FLOAT);
  channels = channels && BASS_ASIO_ChannelEnable(BASS_ASIO_FALSE, out,
                                                 AsioRelayProc, nullptr);
  // Fails at the last output, as it does for the window.
  channels = channels && (BASS_ASIO_ChannelJoin(BASS_ASIO_FALSE, out + 1,
                                                out) != 0) != lone;
  channels = channels && BASS_ASIO_ChannelSetFormat(BASS_ASIO_FALSE, out,
                                                    BASS_ASIO_FORMAT_FLOAT);
  if (!stage(channels, "channel set-up")) return false;
  return stage(BASS_ASIO_Start(0, 0), "BASS_ASIO_Start");
}

RelayRig::~RelayRig() {
  BASS_ASIO_Stop();
  BASS_ASIO_Free();
  if (StreamHandle != 0) BASS_StreamFree(StreamHandle);
  StreamHandle = 0;
  MonoInput = false;
  InputChannels = 2;
  OutputChannels = 2;
  BASS_Free();
  quorvel::bassasio::setDriverDiscovery({});
}

bool RelayRig::setDeviceSetting(const char *id, const char *value) {
  return BASS_ASIO_SettingSet(id, value) != 0;
}

int RelayRig::runCycles(int count) { return device_.runCycles(count); }

}  // namespace rt_test
