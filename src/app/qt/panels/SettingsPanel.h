// The settings panel the ASIO host opens for BASS_ASIO_ControlPanel: while
// one of these exists, the host shows the current device's settings in a
// modal SettingsDialog over `parent`.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <functional>

class SettingsPanel {
 public:
  // Names the current device's driver type, under which the values the
  // user applies are stored.
  using DriverTypeSource = std::function<QByteArray()>;

  SettingsPanel(QWidget *parent, DriverTypeSource currentDriverType);
  ~SettingsPanel();
  SettingsPanel(const SettingsPanel &) = delete;
  SettingsPanel &operator=(const SettingsPanel &) = delete;

 private:
  static int present(const char *title, void *user);

  QPointer<QWidget> parent_;
  DriverTypeSource currentDriverType_;
};
