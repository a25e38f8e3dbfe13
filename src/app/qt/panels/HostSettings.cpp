/*
 * Turns the host's setting records into HostSetting values and passes edited values back to it.
 * readSettings walks the indexes from zero through readSetting, which converts one record and, for
 * a choice, fetches its list through readChoices. applySetting goes the other way and addresses a
 * setting by id, not by index. Nothing is cached here, so each read asks the host again.
 */
#include "HostSettings.h"

#include <cstring>

#include "BassASIO.h"

namespace {

// A field the host zero-terminates, read without trusting that it did.
template <size_t N>
QByteArray fieldText(const char (&field)[N]) {
  // strnlen stops at N, so a field filled to its last byte yields N characters instead of reading
  // past it.
  return QByteArray(field, qsizetype(strnlen(field, N)));
}

HostSetting::Kind kindOf(DWORD kind) {
  switch (kind) {
    case BASS_ASIO_SETTING_CHOICE:
      return HostSetting::Kind::choice;
    case BASS_ASIO_SETTING_NUMBER:
      return HostSetting::Kind::number;
    case BASS_ASIO_SETTING_TEXT:
      return HostSetting::Kind::text;
    default:
      // Whatever this window does not know how to edit, it only shows.
      return HostSetting::Kind::figure;
  }
}

QList<QByteArray> readChoices(int index, DWORD count) {
  QList<QByteArray> choices;
  char text[256];
  for (DWORD choice = 0; choice < count; ++choice) {
    // A choice the host fails to give ends the list, which may then hold fewer than count entries.
    if (!BASS_ASIO_SettingGetChoice(DWORD(index), choice, text, sizeof text))
      break;
    choices.append(fieldText(text));
  }
  return choices;
}

}  // namespace

std::optional<HostSetting> readSetting(int index, bool withChoices) {
  BASS_ASIO_SETTINGINFO info;
  if (index < 0 || !BASS_ASIO_SettingGetInfo(DWORD(index), &info))
    return std::nullopt;
  HostSetting setting;
  setting.id = fieldText(info.id);
  setting.label = QString::fromLocal8Bit(fieldText(info.label));
  setting.kind = kindOf(info.kind);
  setting.value = fieldText(info.value);
  setting.minimum = info.min;
  setting.maximum = info.max;
  setting.step = info.step;
  if (withChoices && setting.kind == HostSetting::Kind::choice)
    setting.choices = readChoices(index, info.choices);
  return setting;
}

QList<HostSetting> readSettings() {
  QList<HostSetting> settings;
  // The first index readSetting rejects ends the list, so a setting's position in it is also its
  // host index; SettingsDialog relies on that when it rereads figures.
  for (int index = 0;; ++index) {
    std::optional<HostSetting> setting = readSetting(index, true);
    if (!setting) break;
    settings.append(*setting);
  }
  return settings;
}

SettingOutcome applySetting(const QByteArray &id, const QByteArray &value) {
  switch (BASS_ASIO_SettingSet(id.constData(), value.constData())) {
    case BASS_ASIO_APPLIED_NOW:
      return SettingOutcome::now;
    case BASS_ASIO_APPLIED_NEXTSTART:
      return SettingOutcome::nextStart;
    case BASS_ASIO_APPLIED_NEXTLISTING:
      return SettingOutcome::nextLaunch;
    default:
      return SettingOutcome::refused;
  }
}
