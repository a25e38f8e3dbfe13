// The ASIO driver interface as its published description gives it: the
// COM object's methods after IUnknown's, the structures they fill, the
// callbacks a host hands over, the sample types, error codes and message
// selectors. Written for 64-bit Windows, where there is one calling
// convention and `long` is 32 bits; the layouts are asserted below.
#pragma once

#include <unknwn.h>

#include <cstddef>

namespace quorvel::bassasio::asio {

using AsioBool = long;
using AsioError = long;
using AsioSampleRate = double;
using AsioSampleType = long;

inline constexpr AsioBool kAsioTrue = 1;
inline constexpr AsioBool kAsioFalse = 0;

// 64-bit counts as two 32-bit halves.
struct AsioSamples {
  unsigned long hi;
  unsigned long lo;
};
using AsioTimeStamp = AsioSamples;

enum : AsioError {
  kAseOk = 0,
  kAseSuccess = 0x3f4847a0,  // what future() answers for a supported selector
  kAseNotPresent = -1000,
  kAseHwMalfunction = -999,
  kAseInvalidParameter = -998,
  kAseInvalidMode = -997,
  kAseSpNotAdvancing = -996,
  kAseNoClock = -995,
  kAseNoMemory = -994,
};

enum : AsioSampleType {
  kInt16Msb = 0,
  kInt24Msb = 1,
  kInt32Msb = 2,
  kFloat32Msb = 3,
  kFloat64Msb = 4,
  kInt32Msb16 = 8,
  kInt32Msb18 = 9,
  kInt32Msb20 = 10,
  kInt32Msb24 = 11,
  kInt16Lsb = 16,
  kInt24Lsb = 17,
  kInt32Lsb = 18,
  kFloat32Lsb = 19,
  kFloat64Lsb = 20,
  kInt32Lsb16 = 24,
  kInt32Lsb18 = 25,
  kInt32Lsb20 = 26,
  kInt32Lsb24 = 27,
};

// asioMessage selectors.
enum : long {
  kAsioSelectorSupported = 1,
  kAsioEngineVersion = 2,
  kAsioResetRequest = 3,
  kAsioBufferSizeChange = 4,
  kAsioResyncRequest = 5,
  kAsioLatenciesChanged = 6,
  kAsioSupportsTimeInfo = 7,
  kAsioSupportsTimeCode = 8,
  kAsioOverload = 15,
};

struct AsioClockSource {
  long index;
  long associatedChannel;
  long associatedGroup;
  AsioBool isCurrentSource;
  char name[32];
};

struct AsioChannelInfo {
  long channel;
  AsioBool isInput;
  AsioBool isActive;
  long channelGroup;
  AsioSampleType type;
  char name[32];
};

struct AsioBufferInfo {
  AsioBool isInput;
  long channelNum;
  void *buffers[2];  // the double buffer, filled by createBuffers
};

struct AsioTimeCode {
  double speed;
  AsioSamples timeCodeSamples;
  unsigned long flags;
  char future[64];
};

struct AsioTimeInfo {
  double speed;
  AsioTimeStamp systemTime;
  AsioSamples samplePosition;
  AsioSampleRate sampleRate;
  unsigned long flags;
  char reserved[12];
};

struct AsioTime {
  long reserved[4];
  AsioTimeInfo timeInfo;
  AsioTimeCode timeCode;
};

struct AsioCallbacks {
  void (*bufferSwitch)(long doubleBufferIndex, AsioBool directProcess);
  void (*sampleRateDidChange)(AsioSampleRate rate);
  long (*asioMessage)(long selector, long value, void *message, double *opt);
  AsioTime *(*bufferSwitchTimeInfo)(AsioTime *params, long doubleBufferIndex,
                                    AsioBool directProcess);
};

// The driver object. Its interface id is the driver's own class id.
class IAsio : public IUnknown {
 public:
  virtual AsioBool init(void *systemHandle) = 0;
  virtual void getDriverName(char *name) = 0;  // up to 32 bytes
  virtual long getDriverVersion() = 0;
  virtual void getErrorMessage(char *text) = 0;  // up to 124 bytes
  virtual AsioError start() = 0;
  virtual AsioError stop() = 0;
  virtual AsioError getChannels(long *inputs, long *outputs) = 0;
  virtual AsioError getLatencies(long *input, long *output) = 0;
  virtual AsioError getBufferSize(long *minimum, long *maximum, long *preferred,
                                  long *granularity) = 0;
  virtual AsioError canSampleRate(AsioSampleRate rate) = 0;
  virtual AsioError getSampleRate(AsioSampleRate *rate) = 0;
  virtual AsioError setSampleRate(AsioSampleRate rate) = 0;
  virtual AsioError getClockSources(AsioClockSource *clocks, long *count) = 0;
  virtual AsioError setClockSource(long reference) = 0;
  virtual AsioError getSamplePosition(AsioSamples *position,
                                      AsioTimeStamp *stamp) = 0;
  virtual AsioError getChannelInfo(AsioChannelInfo *info) = 0;
  virtual AsioError createBuffers(AsioBufferInfo *infos, long channels,
                                  long bufferSize,
                                  AsioCallbacks *callbacks) = 0;
  virtual AsioError disposeBuffers() = 0;
  virtual AsioError controlPanel() = 0;
  virtual AsioError future(long selector, void *opt) = 0;
  virtual AsioError outputReady() = 0;
};

// The layouts drivers were compiled against.
static_assert(sizeof(void *) == 8, "64-bit Windows only (no thiscall here)");
static_assert(sizeof(long) == 4);
static_assert(sizeof(AsioSamples) == 8);
static_assert(sizeof(AsioClockSource) == 48);
static_assert(sizeof(AsioChannelInfo) == 52);
static_assert(sizeof(AsioBufferInfo) == 24);
static_assert(offsetof(AsioBufferInfo, buffers) == 8);
static_assert(sizeof(AsioTimeCode) == 88);
static_assert(sizeof(AsioTimeInfo) == 48);
static_assert(sizeof(AsioTime) == 152);
static_assert(offsetof(AsioTime, timeCode) == 64);
static_assert(sizeof(AsioCallbacks) == 32);
// IUnknown's three entries, then the driver's 21.
static_assert(sizeof(IAsio) == sizeof(void *));

}  // namespace quorvel::bassasio::asio
