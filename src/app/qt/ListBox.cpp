#include "ListBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace {

constexpr int kItemHeight = 13;

class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(kItemHeight);
    return size;
  }
};

}  // namespace

ListBox::ListBox(QWidget *parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  setItemDelegate(new FixedHeightDelegate(this));
  // Selection, not the current row: a mouse press makes its row current
  // before it selects it, and focus alone makes a row current.
  connect(this, &QListWidget::itemSelectionChanged, this,
          &ListBox::onSelectionChanged);
  connect(this, &QListWidget::itemClicked, this, &ListBox::onItemClicked);
}

int ListBox::selectedIndex() const {
  const QList<QListWidgetItem *> selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.first());
}

QString ListBox::selectedText(const QString &whenNone) const {
  const QList<QListWidgetItem *> selected = selectedItems();
  return selected.isEmpty() ? whenNone : selected.first()->text();
}

void ListBox::clearItems() {
  {
    const QSignalBlocker blocker(this);
    clear();
  }
  emit selectionMoved(-1);
}

void ListBox::addItemText(const QString &text) {
  const QSignalBlocker blocker(this);
  addItem(text);
}

void ListBox::setItemText(int row, const QString &text) {
  const QSignalBlocker blocker(this);
  if (QListWidgetItem *found = item(row)) found->setText(text);
}

void ListBox::selectIndex(int row) {
  {
    const QSignalBlocker blocker(this);
    setCurrentRow(row);
  }
  emit selectionMoved(selectedIndex());
}

bool ListBox::event(QEvent *event) {
  const bool handled = QListWidget::event(event);
  // The frame around the items is the list's own paint; the items are
  // drawn by its viewport, inside it.
  if (event->type() == QEvent::Paint && hasFocus()) {
    QPainter painter(this);
    const int width = qMax(1, frameWidth());
    const QColor highlight =
        palette().color(QPalette::Active, QPalette::Highlight);
    const QRect outer = rect();
    painter.fillRect(outer.x(), outer.y(), outer.width(), width, highlight);
    painter.fillRect(outer.x(), outer.bottom() - width + 1, outer.width(),
                     width, highlight);
    painter.fillRect(outer.x(), outer.y(), width, outer.height(), highlight);
    painter.fillRect(outer.right() - width + 1, outer.y(), width,
                     outer.height(), highlight);
  }
  return handled;
}

void ListBox::focusInEvent(QFocusEvent *event) {
  QListWidget::focusInEvent(event);
  update();
}

void ListBox::focusOutEvent(QFocusEvent *event) {
  QListWidget::focusOutEvent(event);
  update();
}

void ListBox::mousePressEvent(QMouseEvent *event) {
  const QListWidgetItem *pressed = itemAt(event->position().toPoint());
  // Qt would clear the selection on a press below the last item, and select
  // with the right or middle button.
  if (!pressed || event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  // A press on the selected item changes no row, so only its click tells
  // that the user picked it again.
  pressedOnSelectedRow_ = pressed->isSelected() && row(pressed) == currentRow();
  QListWidget::mousePressEvent(event);
}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(
    const QModelIndex &index, const QEvent *event) const {
  // Ctrl+click and Ctrl+Space would toggle the selected item off.
  if (!index.isValid()) return QItemSelectionModel::NoUpdate;
  const QItemSelectionModel::SelectionFlags command =
      QListWidget::selectionCommand(index, event);
  if (command == QItemSelectionModel::NoUpdate) return command;
  return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

void ListBox::onSelectionChanged() {
  // The press that changed the selection has been answered here already.
  pressedOnSelectedRow_ = false;
  emit selectionMoved(selectedIndex());
  emit userClicked();
}

void ListBox::onItemClicked() {
  if (pressedOnSelectedRow_) emit userClicked();
  pressedOnSelectedRow_ = false;
}
