#include "SettingsDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "QtSettingsStore.h"
#include "ReturnPresses.h"
#include "ScreenFit.h"
#include "SettingEditors.h"

namespace {

QLabel *plainLabel(const QString &text, QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

// A window title keeps "[*]" for the modified mark; "[*][*]" shows it.
QString literalTitle(const QByteArray &title) {
  return QString::fromLocal8Bit(title).replace(QStringLiteral("[*]"),
                                               QStringLiteral("[*][*]"));
}

int widestNote(const QLabel &note) {
  const QFontMetrics metrics(note.font());
  int widest = 0;
  for (const QString &text :
       {SettingsDialog::nextStartNote(), SettingsDialog::nextLaunchNote(),
        SettingsDialog::refusedNote()})
    widest = qMax(widest, metrics.horizontalAdvance(text));
  return widest;
}

QString objectNameFor(const char *prefix, const QByteArray &id) {
  return QString::fromLatin1(prefix) + QString::fromLatin1(id);
}

}  // namespace

QString SettingsDialog::nextStartNote() {
  return tr("Takes effect at the next Start.");
}

QString SettingsDialog::nextLaunchNote() {
  return tr("Takes effect when Quorvel is next launched.");
}

QString SettingsDialog::refusedNote() {
  return tr("Refused by the driver; value restored.");
}

SettingsDialog::SettingsDialog(const QByteArray &title,
                               const QByteArray &driverType, QWidget *parent)
    : QDialog(parent), driverType_(driverType) {
  setObjectName(QStringLiteral("SettingsDialog"));
  setWindowTitle(literalTitle(title));
  auto *layout = new QVBoxLayout(this);
  // The rows scroll where the screen is too small for them all; the Close
  // button stays in sight below them.
  auto *rowsArea = new QScrollArea(this);
  rowsArea->setFrameShape(QFrame::NoFrame);
  rowsArea->setWidgetResizable(true);
  content_ = new QWidget;
  addRows(content_);
  rowsArea->setWidget(content_);
  layout->addWidget(rowsArea);

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Return ends an entry in an editor, not the dialog.
  QPushButton *close = buttons->button(QDialogButtonBox::Close);
  close->setAutoDefault(false);
  close->setDefault(false);
  // Focused, it closes on Return as on Space.
  pressOnReturn(close);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  const QMargins margins = layout->contentsMargins();
  const QSize rows = content_->sizeHint();
  resizeWithinScreen(
      *this,
      QSize(qMax(rows.width(), buttons->sizeHint().width()) + margins.left() +
                margins.right(),
            rows.height() + layout->spacing() + buttons->sizeHint().height() +
                margins.top() + margins.bottom()));

  refresh_ = new QTimer(this);
  refresh_->setInterval(kRefreshMs);
  connect(refresh_, &QTimer::timeout, this, &SettingsDialog::refreshFigures);
  refresh_->start();
}

void SettingsDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  moveIntoScreen(*this);
  // The keyboard goes to the panel, over the window it blocks: without a
  // window manager to give it the focus, Escape and Tab would go nowhere.
  raise();
  activateWindow();
}

SettingsDialog::~SettingsDialog() {
  // The editors' widgets call back into rows_: they go before it does.
  delete content_;
}

void SettingsDialog::addRows(QWidget *content) {
  auto *grid = new QGridLayout(content);
  grid->setContentsMargins(0, 0, 0, 0);
  const QList<HostSetting> settings = readSettings();
  if (settings.isEmpty())
    grid->addWidget(plainLabel(tr("This device offers no settings."), content),
                    0, 0);
  rows_.reserve(size_t(settings.size()));
  for (const HostSetting &setting : settings) {
    const size_t index = rows_.size();
    Row &row = rows_.emplace_back();
    row.setting = setting;
    row.accepted = setting.value;
    row.editor = makeEditor(
        setting, content,
        [this, index](const QByteArray &value) { apply(index, value); });
    row.editor->widget()->setObjectName(objectNameFor("setting-", setting.id));
    row.note = plainLabel(QString(), content);
    // As wide as its longest text from the start: a note that appears
    // does not widen the dialog.
    row.note->setMinimumWidth(widestNote(*row.note));
    row.note->setObjectName(objectNameFor("note-", setting.id));
    const int line = int(index);
    grid->addWidget(plainLabel(setting.label, content), line, 0);
    grid->addWidget(row.editor->widget(), line, 1);
    grid->addWidget(row.note, line, 2);
  }
}

void SettingsDialog::apply(size_t index, const QByteArray &value) {
  Row &row = rows_[index];
  if (value == row.accepted) return;
  switch (applySetting(row.setting.id, value)) {
    case SettingOutcome::refused:
      row.editor->show(row.accepted);
      row.note->setText(refusedNote());
      return;
    case SettingOutcome::now:
      row.note->clear();
      break;
    case SettingOutcome::nextStart:
      row.note->setText(nextStartNote());
      break;
    case SettingOutcome::nextLaunch:
      row.note->setText(nextLaunchNote());
      break;
  }
  row.accepted = value;
  if (!driverType_.isEmpty())
    rememberSetting(driverType_, row.setting.id, value);
}

void SettingsDialog::refreshFigures() {
  for (size_t index = 0; index < rows_.size(); ++index) {
    Row &row = rows_[index];
    if (row.setting.kind != HostSetting::Kind::figure) continue;
    const std::optional<HostSetting> now = readSetting(int(index));
    // A device whose settings changed shape under the dialog shows what it
    // showed before.
    if (!now || now->id != row.setting.id) continue;
    row.editor->show(now->value);
  }
}
