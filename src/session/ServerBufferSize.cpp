#include "ServerBufferSize.h"

#include <algorithm>
#include <cstring>

#include "NumberReading.h"
#include "Text.h"
#include "Waiting.h"

namespace quorvel::probe {

namespace {

constexpr const char *kSettingId = "buffer-size";

// The size the device runs at now, or 0 when it cannot be read.
int currentFrames() {
  BASS_ASIO_INFO info{};
  return BASS_ASIO_GetInfo(&info) ? int(info.bufpref) : 0;
}

std::vector<int> offeredSizes() {
  BASS_ASIO_SETTINGINFO info{};
  for (DWORD index = 0; BASS_ASIO_SettingGetInfo(index, &info); ++index) {
    if (std::strncmp(info.id, kSettingId, sizeof info.id) != 0 ||
        info.kind != BASS_ASIO_SETTING_CHOICE)
      continue;
    std::vector<int> sizes;
    for (DWORD choice = 0; choice < info.choices; ++choice) {
      char text[32] = {};
      if (!BASS_ASIO_SettingGetChoice(index, choice, text, sizeof text))
        continue;
      if (const std::optional<int> frames = readWholeNumber(text);
          frames && *frames > 0)
        sizes.push_back(*frames);
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
  }
  return {};
}

}  // namespace

std::vector<int> serverSizesOf(const BufferRange &range) {
  if (range.minimum <= 0 || range.minimum != range.maximum) return {};
  std::vector<int> sizes = offeredSizes();
  // A size the setting cannot set back would be lost for good.
  if (std::find(sizes.begin(), sizes.end(), range.minimum) == sizes.end())
    return {};
  return sizes;
}

// Whether the host still has a device initialised: it gives one up whose
// calls miss their deadlines.
bool deviceInitialised() {
  BASS_ASIO_INFO info{};
  return BASS_ASIO_GetInfo(&info) ||
         BASS_ASIO_ErrorGetCode() != BASS_ASIO_ERROR_INIT;
}

// Why the device is gone or does not answer, as its status says: "server
// gone", "not responding"; empty while it answers.
std::string lostReason() {
  BASS_ASIO_STATUS status{};
  if (!BASS_ASIO_GetStatus(&status)) return "not responding";
  if (status.lost != DWORD(BASS_ASIO_TRUE)) return {};
  const std::string reason =
      localText(status.reason, strnlen(status.reason, sizeof status.reason));
  return reason.empty() ? std::string("lost") : reason;
}

ServerBufferSize::ServerBufferSize(const DeviceFacts &facts)
    : sizes_(facts.serverSizes),
      device_(facts.summary.index),
      original_(sizes_.empty() ? 0 : facts.buffers.minimum),
      lastAsked_(original_) {}

ServerBufferSize::~ServerBufferSize() {
  if (changed_ && !restored_) restore();
}

bool ServerBufferSize::set(int frames, std::string *error, bool *serverLost) {
  changed_ = true;
  return setNow(frames, error, serverLost);
}

bool ServerBufferSize::setNow(int frames, std::string *error,
                              bool *serverLost) {
  *serverLost = false;
  const std::string text = number(frames);
  lastAsked_ = frames;
  if (BASS_ASIO_SettingSet(kSettingId, text.c_str()) == 0) {
    // A call past its deadline fails the driver and the host gives the
    // device up; a server that died refuses every size. Only a size
    // refused by a server that answers is the size's fault.
    const bool missed = BASS_ASIO_ErrorGetCode() == BASS_ASIO_ERROR_DRIVER;
    const std::string lost = lostReason();
    *serverLost = missed || !lost.empty();
    *error =
        missed || lost == "not responding" || lost == "server not responding"
            ? "the server stopped answering at " + text + " frames"
        : !lost.empty()
            ? "the server was lost at " + text + " frames (" + lost + ")"
            : "the server refused a buffer of " + text + " frames";
    return false;
  }
  const Stopwatch waiting;
  int now = currentFrames();
  while (now != frames &&
         waiting.seconds() * 1000 < double(kServerSizeDeadline.count())) {
    pollPause();
    now = currentFrames();
  }
  if (now == frames) return true;
  *error = "the server took a buffer of " + text +
           " frames but still runs at " + number(now) + " frames after " +
           number(static_cast<long long>(kServerSizeDeadline.count())) + " ms";
  return false;
}

bool ServerBufferSize::reopened() {
  if (deviceInitialised()) {
    // A device whose server is gone or stopped answers nothing: it is
    // opened afresh.
    if (lostReason().empty()) return true;
    BASS_ASIO_Free();
  }
  return BASS_ASIO_Init(device_, BASS_ASIO_THREAD) != 0;
}

ServerSizeChange ServerBufferSize::restore() {
  if (restored_) return *restored_;
  ServerSizeChange change;
  change.before = original_;
  change.restored = true;
  if (changed_) {
    const Stopwatch trying;
    const int stoppedAt = lastAsked_;
    for (;;) {
      bool lost = false;
      std::string failure;
      if (reopened()) {
        if (currentFrames() == original_) break;
        if (setNow(original_, &failure, &lost)) break;
      } else {
        failure =
            "the device could not be opened again (" + hostErrorText() + ")";
      }
      if (trying.seconds() * 1000 >= double(kRestoreDeadline.count())) {
        change.restored = false;
        change.failure =
            failure + "; the sweep was at " + number(stoppedAt) +
            " frames, and the size was tried for " +
            number(static_cast<long long>(kRestoreDeadline.count())) + " ms";
        break;
      }
      pollPause();
    }
  }
  restored_ = change;
  return change;
}

}  // namespace quorvel::probe
