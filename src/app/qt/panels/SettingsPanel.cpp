#include "SettingsPanel.h"

#include <QCoreApplication>
#include <QThread>

#include "BassASIO.h"
#include "SettingsDialog.h"

SettingsPanel::SettingsPanel(QWidget *parent,
                             DriverTypeSource currentDriverType)
    : parent_(parent), currentDriverType_(std::move(currentDriverType)) {
  BASS_ASIO_SetPanelPresenter(&SettingsPanel::present, this);
}

SettingsPanel::~SettingsPanel() {
  BASS_ASIO_SetPanelPresenter(nullptr, nullptr);
}

int SettingsPanel::present(const char *title, void *user) {
  // Widgets live on the GUI thread only; the host calls on the caller's.
  const QCoreApplication *app = QCoreApplication::instance();
  if (!user || !app || QThread::currentThread() != app->thread())
    return BASS_ASIO_FALSE;
  auto &panel = *static_cast<SettingsPanel *>(user);
  // Called through the host's C entry point: nothing may leave by throwing.
  try {
    const QByteArray type =
        panel.currentDriverType_ ? panel.currentDriverType_() : QByteArray();
    // On the heap: a parent destroyed while the dialog runs takes it along.
    QPointer<SettingsDialog> dialog = new SettingsDialog(
        title ? QByteArray(title) : QByteArray(), type, panel.parent_);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->exec();
    delete dialog;
    return BASS_ASIO_TRUE;
  } catch (...) {
    return BASS_ASIO_FALSE;
  }
}
