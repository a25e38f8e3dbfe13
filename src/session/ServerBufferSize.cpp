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

ServerBufferSize::ServerBufferSize(const DeviceFacts &facts)
    : sizes_(facts.serverSizes),
      original_(sizes_.empty() ? 0 : facts.buffers.minimum) {}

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
  if (BASS_ASIO_SettingSet(kSettingId, text.c_str()) == 0) {
    // A call past its deadline fails the driver; a size refused is only
    // out of range.
    *serverLost = BASS_ASIO_ErrorGetCode() == BASS_ASIO_ERROR_DRIVER;
    *error = "the server refused a buffer of " + text +
             " frames: " + hostErrorText();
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

ServerSizeChange ServerBufferSize::restore() {
  if (restored_) return *restored_;
  ServerSizeChange change;
  change.before = original_;
  change.restored = true;
  if (changed_ && currentFrames() != original_) {
    bool lost = false;
    change.restored = setNow(original_, &change.failure, &lost);
  }
  restored_ = change;
  return change;
}

}  // namespace quorvel::probe
