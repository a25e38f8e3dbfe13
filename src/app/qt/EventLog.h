// The event log: coloured lines of plain text, newest at the bottom. Lines
// carry driver-supplied names, so they are inserted as text, never parsed as
// markup.
#pragma once

#include <QColor>
#include <QTextEdit>

class EventLog : public QTextEdit {
  Q_OBJECT

 public:
  explicit EventLog(QWidget *parent = nullptr);

  // Appends `text` as a new line in `colour` and scrolls to the last line,
  // wherever the view was.
  void appendLine(const QString &text, const QColor &colour);

 private:
  bool hasLines_ = false;
};
