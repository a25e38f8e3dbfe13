#include "EventLog.h"

#include <QLocale>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "Colours.h"

namespace {

constexpr QChar kLineBreak = QChar::LineSeparator;

int linesIn(const QTextBlock &block) {
  return int(block.text().count(kLineBreak)) + 1;
}

}  // namespace

EventLog::EventLog(QWidget *parent) : QPlainTextEdit(parent) {
  // Every line appended would be kept a second time, to be undone.
  document()->setUndoRedoEnabled(false);
}

QString EventLog::removedNotice(qsizetype lines, qsizetype capacity) {
  const QLocale locale;
  return QStringLiteral("(") + locale.toString(lines) +
         QStringLiteral(" older lines removed: the log keeps ") +
         locale.toString(capacity * 2 / (1024 * 1024)) +
         QStringLiteral(" MB of text)");
}

void EventLog::setCapacity(qsizetype characters) {
  capacity_ = qMax<qsizetype>(characters, 1);
  giveWayToCapacity();
}

void EventLog::appendLine(const QString &text, const QColor &colour) {
  QTextDocument *doc = document();
  QTextCursor cursor(doc);
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setForeground(colour);
  // The first line goes into the document's initial empty paragraph, unless
  // the user has typed there (the log is editable).
  if (linesInLastParagraph_ == 0 && doc->isEmpty()) {
    cursor.insertText(text, format);
    linesInLastParagraph_ = 1;
  } else if (linesInLastParagraph_ > 0 &&
             linesInLastParagraph_ < kLinesPerParagraph) {
    // The break takes the new line's colour: a line is one run of one
    // colour, break included.
    cursor.insertText(kLineBreak + text, format);
    ++linesInLastParagraph_;
  } else {
    cursor.insertBlock();
    cursor.insertText(text, format);
    linesInLastParagraph_ = 1;
  }
  giveWayToCapacity();

  QScrollBar *bar = verticalScrollBar();
  bar->setValue(bar->maximum());
  emit lineAppended(text, colour);
}

QList<EventLog::Line> EventLog::lines() const {
  QList<Line> lines;
  const QTextDocument *doc = document();
  if (doc->isEmpty()) return lines;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    lines.append(Line{});
    bool coloured = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QColor colour = fragment.charFormat().foreground().color();
      for (const QChar c : fragment.text()) {
        if (c == kLineBreak) {
          lines.append(Line{});
          coloured = false;
        } else {
          lines.last().text += c;
        }
        Line &line = lines.last();
        line.colour = !coloured || line.colour == colour ? colour : QColor();
        coloured = true;
      }
    }
  }
  return lines;
}

void EventLog::giveWayToCapacity() {
  QTextDocument *doc = document();
  if (doc->characterCount() <= capacity_) return;
  // Down to three quarters at once, so that a full log trims rarely; whole
  // paragraphs go, the last one stays.
  const qsizetype target = capacity_ - capacity_ / 4;
  const bool noticeShown = linesRemoved_ > 0;
  QTextBlock first = doc->begin();
  if (noticeShown) first = first.next();
  qsizetype length = doc->characterCount();
  qsizetype lines = 0;
  QTextBlock block = first;
  while (length > target && block.isValid() && block.next().isValid()) {
    length -= block.length();
    lines += linesIn(block);
    block = block.next();
  }
  if (lines == 0) return;
  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  cursor.setPosition(first.position());
  cursor.setPosition(block.position(), QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  linesRemoved_ += lines;
  // One line at the top, a paragraph of its own, tells of every line
  // removed so far.
  QTextCharFormat format;
  format.setForeground(clSilver);
  cursor.movePosition(QTextCursor::Start);
  if (noticeShown)
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(removedNotice(linesRemoved_, capacity_), format);
  if (!noticeShown) cursor.insertBlock();
  cursor.endEditBlock();
}
