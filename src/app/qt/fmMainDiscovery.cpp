// Device and channel discovery: fills the three lists from the ASIO host and
// keeps the selected device initialised.
#include <QString>
#include <cstring>

#include "BassASIO.h"
#include "Colours.h"
#include "ListBox.h"
#include "NumberFormat.h"
#include "fmMain.h"

namespace {

// Channel names fill a fixed field and need no terminator when full.
QString channelName(const BASS_ASIO_CHANNELINFO &info) {
  return QString::fromLocal8Bit(
      info.name, qsizetype(strnlen(info.name, sizeof info.name)));
}

QString notActiveNotice() {
  return QStringLiteral("ASIO not active. Error code = ") +
         formatCount(BASS_ASIO_ErrorGetCode());
}

// Channel 0 named "Mic" reads "0 : Mic".
QString channelText(DWORD channel, const BASS_ASIO_CHANNELINFO &info) {
  return formatCount(channel) + QStringLiteral(" : ") + channelName(info);
}

// Asks for channels from 0 until the host has no more, so no count is needed. The row of an item
// is therefore its channel number, which renameChannels and StartMeasurement rely on.
void listChannels(ListBox *list, BOOL input) {
  BASS_ASIO_CHANNELINFO info;
  for (DWORD channel = 0; BASS_ASIO_ChannelGetInfo(input, channel, &info);
       ++channel)
    list->addItemText(channelText(channel, info));
}

void renameChannels(ListBox *list, BOOL input) {
  // A list showing the not-active notice has no channels to rename.
  if (!list->isEnabled()) return;
  BASS_ASIO_CHANNELINFO info;
  // Stops at the end of the list or at the first channel the host no longer describes, so rows are
  // neither added nor removed.
  for (int row = 0; row < list->count() &&
                    BASS_ASIO_ChannelGetInfo(input, DWORD(row), &info);
       ++row)
    list->setItemText(row, channelText(DWORD(row), info));
}

}  // namespace

void TForm1::SearchAsioDevices() {
  AddLog(QStringLiteral("Search ASIO devices..."), clSilver);
  lstAsioDevices->clearItems();
  BASS_ASIO_DEVICEINFO info;
  // A device without a name still gets an empty row: skipping it would shift the later rows, and
  // the row is what BASS_ASIO_Init receives as the device number.
  for (DWORD device = 0; BASS_ASIO_GetDeviceInfo(device, &info); ++device)
    lstAsioDevices->addItemText(
        QString::fromLocal8Bit(info.name ? info.name : ""));

  if (lstAsioDevices->count() == 0) {
    AddLog(QStringLiteral(". No ASIO device found."), clRed);
    // The notice is an ordinary item, so the count is 1 from here on. Only the disabled state
    // tells it from a device, and that is what StartMeasurement and ReopenSelectedDevice test.
    lstAsioDevices->addItemText(
        QStringLiteral("Aucun pilote ASIO détecté sur ce système."));
    lstAsioDevices->setEnabled(false);
    return;
  }
  AddLog(QStringLiteral(". ") + formatCount(lstAsioDevices->count()) +
             QStringLiteral(" ASIO device(s) found."),
         clLime);
  lstAsioDevices->selectIndex(0);
  // Selecting from code raises no userClicked, so the handler is called directly to open the first
  // device and fill the channel lists.
  lstAsioDevicesClick();
}

void TForm1::lstAsioDevicesClick() {
  const int index = lstAsioDevices->selectedIndex();
  if (index < 0) return;
  // A measurement has to end before the device is released and opened again: its finish handler
  // calls ReopenSelectedDevice, which would otherwise open a device behind this sequence.
  EndMeasurement();
  BASS_ASIO_Stop();
  BASS_ASIO_Free();
  if (BASS_ASIO_Init(index, BASS_ASIO_THREAD)) {
    ListAsioChannels();
    lstAsioInputs->setEnabled(true);
    lstAsioOutputs->setEnabled(true);
    return;
  }
  // The old channels go first, since they belong to the device just released. Disabling the lists
  // marks what they then show as a notice, so renameChannels leaves it alone and StartMeasurement
  // refuses it as a channel.
  lstAsioInputs->clearItems();
  lstAsioOutputs->clearItems();
  lstAsioInputs->setEnabled(false);
  lstAsioOutputs->setEnabled(false);
  // Each list fetches the code itself.
  lstAsioInputs->addItemText(notActiveNotice());
  lstAsioOutputs->addItemText(notActiveNotice());
}

void TForm1::ListAsioChannels() {
  lstAsioInputs->clearItems();
  lstAsioOutputs->clearItems();
  listChannels(lstAsioInputs, BASS_ASIO_TRUE);
  listChannels(lstAsioOutputs, BASS_ASIO_FALSE);
  // A device may have channels in one direction only, so each list is checked before its first row
  // is selected.
  if (lstAsioInputs->count() > 0) lstAsioInputs->selectIndex(0);
  if (lstAsioOutputs->count() > 0) lstAsioOutputs->selectIndex(0);
}

void TForm1::RenameAsioChannels() {
  renameChannels(lstAsioInputs, BASS_ASIO_TRUE);
  renameChannels(lstAsioOutputs, BASS_ASIO_FALSE);
}
