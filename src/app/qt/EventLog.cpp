#include "EventLog.h"

#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

EventLog::EventLog(QWidget *parent) : QTextEdit(parent) {}

void EventLog::appendLine(const QString &text, const QColor &colour) {
  QTextDocument *doc = document();
  QTextCursor cursor(doc);
  cursor.movePosition(QTextCursor::End);
  // The first line goes into the document's initial empty block, unless the
  // user has typed there (the log is editable).
  if (hasLines_ || !doc->isEmpty()) cursor.insertBlock();
  hasLines_ = true;
  QTextCharFormat format;
  format.setForeground(colour);
  cursor.insertText(text, format);

  QScrollBar *bar = verticalScrollBar();
  bar->setValue(bar->maximum());
}
