// The current device's settings, one row each: label, editor and a note on
// what became of the last change. A change is applied when the user makes
// it, and kept for the next run when the driver takes it. Figures are
// reread while the dialog is open.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <memory>
#include <vector>

#include "HostSettings.h"

class QLabel;
class QTimer;
class SettingEditor;

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kRefreshMs = 500;

  // `title` is the device's name as the host gives it (8-bit text);
  // `driverType` is where applied values are stored (nothing when empty).
  SettingsDialog(const QByteArray &title, const QByteArray &driverType,
                 QWidget *parent = nullptr);
  ~SettingsDialog() override;

  // What the note beside a row says after a change.
  static QString nextStartNote();
  static QString nextLaunchNote();
  static QString refusedNote();

 protected:
  // Centred on the window, a dialog can stick out of a small screen.
  void showEvent(QShowEvent *event) override;

 private:
  struct Row {
    HostSetting setting;
    // The value the driver holds as far as this dialog knows: what it
    // showed first, then what the driver took.
    QByteArray accepted;
    std::unique_ptr<SettingEditor> editor;
    QLabel *note = nullptr;
  };

  void addRows(QWidget *content);
  void apply(size_t row, const QByteArray &value);
  void refreshFigures();

  QByteArray driverType_;
  QWidget *content_ = nullptr;
  std::vector<Row> rows_;
  QTimer *refresh_ = nullptr;
};
