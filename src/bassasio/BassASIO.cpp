// The C entry points: argument conventions only; the work is in Host.
#include "BassASIO.h"

#include "ErrorState.h"
#include "Host.h"

using asio::Host;

namespace {
bool truth(BOOL value) { return value != 0; }
}  // namespace

extern "C" {

BOOL BASS_ASIO_GetDeviceInfo(DWORD device, BASS_ASIO_DEVICEINFO *info) {
  return Host::instance().getDeviceInfo(device, info);
}
BOOL BASS_ASIO_Init(int device, DWORD flags) {
  return Host::instance().init(device, flags);
}
BOOL BASS_ASIO_Free(void) { return Host::instance().free(); }
BOOL BASS_ASIO_Start(DWORD buflen, DWORD threads) {
  return Host::instance().start(buflen, threads);
}
BOOL BASS_ASIO_Stop(void) { return Host::instance().stop(); }
BOOL BASS_ASIO_ChannelGetInfo(BOOL input, DWORD channel,
                              BASS_ASIO_CHANNELINFO *info) {
  return Host::instance().channelGetInfo(truth(input), channel, info);
}
BOOL BASS_ASIO_ChannelEnable(BOOL input, DWORD channel, ASIOPROC *proc,
                             void *user) {
  return Host::instance().channelEnable(truth(input), channel, proc, user);
}
BOOL BASS_ASIO_ChannelJoin(BOOL input, DWORD channel, int channel2) {
  return Host::instance().channelJoin(truth(input), channel, channel2);
}
BOOL BASS_ASIO_ChannelSetFormat(BOOL input, DWORD channel, DWORD format) {
  return Host::instance().channelSetFormat(truth(input), channel, format);
}
double BASS_ASIO_GetRate(void) { return Host::instance().getRate(); }
DWORD BASS_ASIO_GetLatency(BOOL input) {
  return Host::instance().getLatency(truth(input));
}
BOOL BASS_ASIO_GetInfo(BASS_ASIO_INFO *info) {
  return Host::instance().getInfo(info);
}
BOOL BASS_ASIO_ControlPanel(void) { return Host::instance().controlPanel(); }
DWORD BASS_ASIO_ErrorGetCode(void) { return asio::lastError(); }

}  // extern "C"
