/*
 * Lists the host's devices by asking for one index after another, matches what the user typed to a
 * list entry, and copies an open device's rate, buffer range, latencies and channel names into a
 * plain value. readDevice puts its own init and free around that reading, while readCurrentDevice
 * needs a device the caller has already initialised. The current device and the last error are
 * state held by the host, so hostErrorText has to run straight after the call that failed.
 */
#include "DeviceCatalog.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "BufferGrid.h"
#include "NumberReading.h"
#include "ServerBufferSize.h"
#include "Text.h"

namespace quorvel::probe {

namespace {

// More sizes than this and a sweep takes powers of two instead.
constexpr int kLongestSweep = 32;

// A channel that cannot be read gives an empty name rather than being skipped, so a name's place
// in the list stays its channel number.
std::string channelName(bool input, DWORD channel) {
  BASS_ASIO_CHANNELINFO info{};
  if (!BASS_ASIO_ChannelGetInfo(input, channel, &info)) return {};
  // strnlen stops at the end of the array, so a name that fills it with no terminating zero is not
  // read past.
  return localText(info.name, strnlen(info.name, sizeof info.name));
}

// Compares byte by byte, so a letter stored as several bytes is not folded as one character. The
// cast matters: tolower is undefined for a negative char.
bool equalIgnoringCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

bool BufferRange::accepts(int frames) const {
  return bassasio::offersBufferSize(minimum, maximum, granularity, frames);
}

std::vector<int> BufferRange::sweepSizes() const {
  std::set<int> sizes;
  // A range never filled in (all zeros) or one turned round yields no sizes.
  if (minimum <= 0 || maximum < minimum) return {};
  // The quotient counts steps, one fewer than the sizes: 64 to 256 in steps of 64 gives 3, so the
  // sweep lists 64, 128, 192 and 256. A quotient of 31 still lists 32 sizes; 32 or more goes to
  // powers of two.
  if (granularity > 0 && (maximum - minimum) / granularity < kLongestSweep) {
    for (int frames = minimum; frames <= maximum; frames += granularity)
      sizes.insert(frames);
  } else {
    for (long frames = 1; frames <= maximum; frames *= 2)
      if (accepts(int(frames))) sizes.insert(int(frames));
    // The ends and the preferred size need not be powers of two. For 100 to 1000 in steps of 1,
    // preferring 480, the loop above offers 128, 256 and 512 and this adds 100, 480 and 1000, as
    // far as accepts() takes them. The set sorts them and drops duplicates.
    if (granularity != -1)
      for (int frames : {minimum, preferred, maximum})
        if (accepts(frames)) sizes.insert(frames);
  }
  return {sizes.begin(), sizes.end()};
}

std::string BufferRange::describe() const {
  const std::string step = granularity == -1 ? "powers of two"
                           : granularity == 0
                               ? "any size"
                               : "steps of " + number(granularity);
  if (minimum == maximum) return number(minimum) + " frames only";
  return number(minimum) + " to " + number(maximum) + " frames, " + step +
         ", preferred " + number(preferred);
}

// Returns a reference into `names`, so the vector must outlive its use; the static empty string
// serves every number outside the list.
const std::string &nameOf(const std::vector<std::string> &names, int channel) {
  static const std::string none;
  return channel >= 0 && std::size_t(channel) < names.size()
             ? names[std::size_t(channel)]
             : none;
}

std::vector<DeviceSummary> listDevices(std::string *remark) {
  std::vector<DeviceSummary> devices;
  BASS_ASIO_DEVICEINFO info{};
  // Stops at the first index the host refuses, so a device's position in the vector equals its
  // index. findDevice relies on that.
  for (DWORD index = 0; BASS_ASIO_GetDeviceInfo(index, &info); ++index)
    devices.push_back(
        {int(index), localText(info.name), localText(info.driver)});
  // The call past the last device says why one that could be there is not.
  if (remark) *remark = localText(BASS_ASIO_ErrorGetReason());
  return devices;
}

std::optional<DeviceSummary> findDevice(const std::string &wanted,
                                        std::string *error) {
  std::string remark;
  const std::vector<DeviceSummary> devices = listDevices(&remark);
  // What the listing said of a device that could be there but is not.
  const std::string why = remark.empty() ? "" : "; " + remark;
  // Text that reads as a whole number is taken as an index only: if it is out of range the search
  // ends here, even if a device has that number as its name.
  if (const std::optional<int> index = readWholeNumber(wanted)) {
    if (*index >= 0 && std::size_t(*index) < devices.size())
      return devices[std::size_t(*index)];
    *error = "no device " + wanted + ": there are " +
             number(static_cast<long long>(devices.size())) + " (see list)" +
             why;
    return std::nullopt;
  }
  for (const DeviceSummary &device : devices)
    if (device.name == wanted) return device;
  // A second pass, so that an exact match later in the list wins over an earlier one that differs
  // in case.
  for (const DeviceSummary &device : devices)
    if (equalIgnoringCase(device.name, wanted)) return device;
  *error = "no device named '" + wanted + "' (see list)" + why;
  return std::nullopt;
}

DeviceFacts readCurrentDevice(const DeviceSummary &summary) {
  DeviceFacts facts;
  facts.summary = summary;
  facts.opened = true;
  BASS_ASIO_INFO info{};
  // On failure only the summary and the error are filled in; the other figures keep their
  // defaults.
  if (!BASS_ASIO_GetInfo(&info)) {
    facts.opened = false;
    facts.error = hostErrorText();
    return facts;
  }
  facts.sampleRate = BASS_ASIO_GetRate();
  // Filled by position, so the order must follow BufferRange's fields. serverSizesOf below needs
  // the result.
  facts.buffers = {int(info.bufmin), int(info.bufmax), int(info.bufpref),
                   int(info.bufgran)};
  facts.serverSizes = serverSizesOf(facts.buffers);
  facts.inputLatency = int(BASS_ASIO_GetLatency(BASS_ASIO_TRUE));
  facts.outputLatency = int(BASS_ASIO_GetLatency(BASS_ASIO_FALSE));
  for (DWORD c = 0; c < info.inputs; ++c)
    facts.inputs.push_back(channelName(true, c));
  for (DWORD c = 0; c < info.outputs; ++c)
    facts.outputs.push_back(channelName(false, c));
  return facts;
}

DeviceFacts readDevice(const DeviceSummary &summary) {
  // A failed init leaves `opened` false by default, and there is nothing to free.
  if (!BASS_ASIO_Init(summary.index, BASS_ASIO_THREAD)) {
    DeviceFacts facts;
    facts.summary = summary;
    facts.error = hostErrorText();
    return facts;
  }
  DeviceFacts facts = readCurrentDevice(summary);
  BASS_ASIO_Free();
  return facts;
}

namespace {

std::string errorCodeText(DWORD code) {
  switch (code) {
    case BASS_ASIO_OK:
      return "no error";
    case BASS_ASIO_ERROR_MEM:
      return "out of memory";
    case BASS_ASIO_ERROR_DRIVER:
      return "the driver could not be opened or failed";
    case BASS_ASIO_ERROR_FORMAT:
      return "the sample format is not supported";
    case BASS_ASIO_ERROR_INIT:
      return "no device is initialised";
    case BASS_ASIO_ERROR_START:
      return "the device is in the wrong state";
    case BASS_ASIO_ERROR_ALREADY:
      return "a device is already initialised";
    case BASS_ASIO_ERROR_NOCHAN:
      return "no channel is enabled";
    case BASS_ASIO_ERROR_ILLPARAM:
      return "an argument is out of range";
    case BASS_ASIO_ERROR_DEVICE:
      return "no such device";
    case BASS_ASIO_ERROR_NOTAVAIL:
      return "the device does not offer it";
    default:
      return "an unknown error";
  }
}

}  // namespace

std::string hostErrorText() {
  // Read before anything else can set the thread's error again.
  const DWORD code = BASS_ASIO_ErrorGetCode();
  const std::string reason = localText(BASS_ASIO_ErrorGetReason());
  const std::string text = errorCodeText(code);
  // The host's own reason, if it has one, follows in brackets: "no such device (reason)".
  return reason.empty() ? text : text + " (" + reason + ")";
}

}  // namespace quorvel::probe
