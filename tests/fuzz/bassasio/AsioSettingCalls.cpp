// Settings, driver defaults, status, notifications and the settings panel.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AsioExpectations.h"
#include "AsioSession.h"

namespace quorvel::fuzz {
namespace {

// Drives settings, driver defaults, status, notifications and the panel, and checks the answers
// against the session's model. The setting calls and the panel go to settingsDevice(), which may
// be a device that failed to open, while status needs an open one. For a scripted device the
// script gives exact answers. For the virtual device settingsScript() is null, so the checks fall
// back on what must hold for any device, such as terminated text and results in range.
BOOL panelAnswer = BASS_ASIO_TRUE;

}  // namespace

// The number of settings of the current device, or -1 if not known.
long AsioSession::settingCount() {
  // The count is a long so that -1, not known, stays apart from a script with 0 settings. It can
  // be known with no device open, through the one whose Init failed.
  if (const auto *s = settingsScript()) return long(s->settings.size());
  return -1;
}

DWORD AsioSession::pickSettingIndex() {
  return in_.below(4) == 0 ? in_.u32() : in_.below(6);
}

void AsioSession::settingGetInfo() {
  const DWORD index = pickSettingIndex();
  const bool null = in_.below(6) == 0;
  BASS_ASIO_SETTINGINFO info;
  const BOOL result = BASS_ASIO_SettingGetInfo(index, null ? nullptr : &info);
  // A null pointer is expected to outrank the missing device, so ERROR_INIT is predicted only for
  // a usable pointer.
  if (null || !reachesSettings()) {
    expectResult(result, false,
                 null ? BASS_ASIO_ERROR_ILLPARAM : BASS_ASIO_ERROR_INIT);
    return;
  }
  const long count = settingCount();
  if (count >= 0)
    expectResult(result, index < DWORD(count), BASS_ASIO_ERROR_ILLPARAM);
  if (!result) return;
  FUZZ_EXPECT(terminated(info.id, sizeof info.id));
  FUZZ_EXPECT(terminated(info.label, sizeof info.label));
  FUZZ_EXPECT(terminated(info.value, sizeof info.value));
  FUZZ_EXPECT(info.kind <= BASS_ASIO_SETTING_FIGURE);
  if (const auto *s = settingsScript()) {
    const quorvel::bassasio::Setting &setting = s->settings[index];
    FUZZ_EXPECT(info.choices == setting.choices.size());
    // An id too long for the fixed field arrives cut. If the field held 32 bytes, an id of 31
    // characters would have to match in full and one of 32 could differ.
    FUZZ_EXPECT(setting.id.compare(0, std::string::npos, info.id) == 0 ||
                setting.id.size() >= sizeof info.id);
  }
}

void AsioSession::settingGetChoice() {
  const DWORD index = pickSettingIndex();
  const DWORD choice = in_.below(4) == 0 ? in_.u32() : in_.below(5);
  const bool null = in_.below(6) == 0;
  const DWORD size = null ? in_.u32() : in_.below(300);
  // The buffer is exactly as long as the size passed, so a write beyond that size leaves the
  // buffer, where a memory checker can notice it. With null, size may be any number.
  std::vector<char> text(null ? 0 : size);
  const BOOL result = BASS_ASIO_SettingGetChoice(
      index, choice, null ? nullptr : text.data(), size);
  // A size of 0 has no room for the terminator and counts as a bad argument. Leaving here also
  // keeps size - 1 below from wrapping.
  if (null || size == 0 || !reachesSettings()) {
    expectResult(
        result, false,
        null || size == 0 ? BASS_ASIO_ERROR_ILLPARAM : BASS_ASIO_ERROR_INIT);
    return;
  }
  if (const auto *s = settingsScript()) {
    const bool exists = index < s->settings.size() &&
                        choice < s->settings[index].choices.size();
    expectResult(result, exists, BASS_ASIO_ERROR_ILLPARAM);
    if (exists) {
      const std::string &expected = s->settings[index].choices[choice];
      FUZZ_EXPECT(terminated(text.data(), size));
      // A long choice is expected cut to fit: with size 5, "buffer" must come back as "buff", the
      // first 4 characters and the terminator.
      FUZZ_EXPECT(expected.compare(0, size - 1, text.data()) == 0);
    }
  } else if (result) {
    FUZZ_EXPECT(terminated(text.data(), size));
  }
}

void AsioSession::settingSet() {
  std::string idText, valueText;
  const char *id = pickNullableText(idText, 40);
  const char *value = pickNullableText(valueText, 300);
  const DWORD result = BASS_ASIO_SettingSet(id, value);
  if (!id || !value || !reachesSettings()) {
    FUZZ_EXPECT(result == 0);
    // ERROR_INIT is left for the case where both texts are given but no device is reached; a null
    // text is ILLPARAM in every state.
    expectOutcome(false, reachesSettings() || !id || !value
                             ? BASS_ASIO_ERROR_ILLPARAM
                             : BASS_ASIO_ERROR_INIT);
    return;
  }
  FUZZ_EXPECT(result <= BASS_ASIO_APPLIED_NEXTSTART);
  expectOutcome(result != 0, BASS_ASIO_ERROR_ILLPARAM);
  // The script fixes one answer for all ids and values, so neither needs looking up.
  if (const auto *s = settingsScript())
    FUZZ_EXPECT(result == DWORD(s->applies));
}

// A setting the device describes, set to one of its choices, a number on
// or off its steps, or any text: reaches the checks of each kind.
void AsioSession::settingSetDescribed() {
  const DWORD index = in_.below(12);
  BASS_ASIO_SETTINGINFO info;
  // With no device reached or an index past the end there is no description to work from; the code
  // below needs info filled in.
  if (!BASS_ASIO_SettingGetInfo(index, &info)) return;
  std::string value;
  switch (in_.below(4)) {
    case 0: {
      char text[64];
      // The count must be above 0 before it can bound the pick. If there are no choices or the
      // call fails, value stays empty and is tried as it is.
      if (info.choices > 0 &&
          BASS_ASIO_SettingGetChoice(index, in_.below(info.choices), text,
                                     sizeof text))
        value = text;
      break;
    }
    case 1: {
      // In C-locale decimal, as the API takes numbers.
      char number[64];
      // The 16 bits are read as signed so that numbers fall on both sides of the minimum. With min
      // 10, step 2 and steps -3 the number is 4, or 4.5 with the half added, which lies between
      // steps. A step of 0 or less counts as 1.
      const double steps = double(std::int16_t(in_.u16()));
      std::snprintf(number, sizeof number, "%.17g",
                    info.min + steps * (info.step > 0 ? info.step : 1.0) +
                        (in_.flag() ? 0.0 : 0.5));
      value = number;
      break;
    }
    case 2:
      value = info.value;
      break;
    default:
      value = pickText(40);
  }
  // The description was just read, so a device is reached and ILLPARAM is the only refusal
  // expected.
  const DWORD result = BASS_ASIO_SettingSet(info.id, value.c_str());
  FUZZ_EXPECT(result <= BASS_ASIO_APPLIED_NEXTSTART);
  expectOutcome(result != 0, BASS_ASIO_ERROR_ILLPARAM);
  if (const auto *s = settingsScript()) {
    FUZZ_EXPECT(result == DWORD(s->applies));
  } else if (info.kind == BASS_ASIO_SETTING_FIGURE) {
    FUZZ_EXPECT(result == 0);  // the virtual device's figures are read-only
  }
}

void AsioSession::setDriverDefault() {
  std::string driverText, idText, valueText;
  const char *driver = pickNullableText(driverText, 12);
  const char *id = pickNullableText(idText, 40);
  const char *value = pickNullableText(valueText, 300);
  const BOOL result = BASS_ASIO_SetDriverDefault(driver, id, value);
  // No device need be open, and unknown drivers or ids are accepted too: only a null argument is
  // refused.
  expectResult(result, driver && id && value, BASS_ASIO_ERROR_ILLPARAM);
}

void AsioSession::getStatus() {
  const bool null = in_.below(6) == 0;
  BASS_ASIO_STATUS status;
  const BOOL result = BASS_ASIO_GetStatus(null ? nullptr : &status);
  expectResult(result, !null && initialised(),
               null ? BASS_ASIO_ERROR_ILLPARAM : BASS_ASIO_ERROR_INIT);
  if (!result) return;
  FUZZ_EXPECT(status.started == (started_ ? DWORD(BASS_ASIO_TRUE) : 0));
  FUZZ_EXPECT(status.frames == (started_ ? startedFrames_ : 0));
  FUZZ_EXPECT(terminated(status.reason, sizeof status.reason));
  // These are compared for scripted devices only, because the virtual device adds xruns of its own
  // for dropped cycles and xrunsPosted_ does not count those.
  if (script()) {
    FUZZ_EXPECT(status.lost == (lostPosted_ ? DWORD(BASS_ASIO_TRUE) : 0));
    FUZZ_EXPECT(status.xruns == xrunsPosted_);
  }
}

void AsioSession::setNotify() {
  const BOOL result =
      BASS_ASIO_SetNotify(in_.flag() ? &checkedNotifyProc : nullptr, this);
  expectResult(result, true, 0);
}

void AsioSession::setPanelPresenter() {
  // The host is given this variable's address, so it lives at file scope, where it outlasts the
  // session.
  panelAnswer = in_.flag() ? BASS_ASIO_TRUE : BASS_ASIO_FALSE;
  havePresenter_ = in_.flag();
  const BOOL result = BASS_ASIO_SetPanelPresenter(
      havePresenter_ ? &checkedPanelPresenter : nullptr, &panelAnswer);
  expectResult(result, true, 0);
}

void AsioSession::controlPanel() {
  const BOOL result = BASS_ASIO_ControlPanel();
  if (!reachesSettings())
    return expectResult(result, false, BASS_ASIO_ERROR_INIT);
  const long count = settingCount();
  // With a known count the panel needs both a presenter and at least one setting. With the count
  // unknown only a missing presenter can be predicted, so either answer passes when one is set.
  if (count >= 0)
    expectResult(result, havePresenter_ && count > 0, BASS_ASIO_ERROR_NOTAVAIL);
  else if (!havePresenter_)
    expectResult(result, false, BASS_ASIO_ERROR_NOTAVAIL);
}

}  // namespace quorvel::fuzz
