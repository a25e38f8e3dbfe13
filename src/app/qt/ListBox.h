// A single-selection list whose click event fires when the user selects an
// item (mouse or keyboard, also a click on the selected item), never when code
// changes the items or the selection. Whoever keeps the selection hears of
// every change, by the user or from code, through selectionMoved. As a native
// list box, the user can move the selection with the left button or the
// keyboard but never clear it.
// The list with the focus shows it with a frame in the highlight colour.
#pragma once

#include <QListWidget>

class ListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit ListBox(QWidget *parent = nullptr);

  // Row of the selected item; -1 when nothing is selected.
  int selectedIndex() const;
  // Text of the selected item; `whenNone` when nothing is selected.
  QString selectedText(const QString &whenNone) const;

  // Changes made from code; none of them raises userClicked.
  void clearItems();
  void addItemText(const QString &text);
  // Keeps the items and the selection; only the text of `row` changes.
  void setItemText(int row, const QString &text);
  void selectIndex(int row);

 signals:
  void userClicked();
  // The selected row, -1 for none, after any change of it.
  void selectionMoved(int row);

 protected:
  bool event(QEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(
      const QModelIndex &index, const QEvent *event) const override;

 private:
  void onSelectionChanged();
  void onItemClicked();

  bool pressedOnSelectedRow_ = false;
};
