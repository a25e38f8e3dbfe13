// The event log: coloured lines of plain text, newest at the bottom. Lines
// carry driver-supplied names, so they are inserted as text, never parsed as
// markup. Each line costs little beyond its text, as a window left open for
// days needs: a plain-text box whose paragraphs hold many lines each (a
// paragraph's own bookkeeping costs several times a line's text). Its text
// is held to a capacity (64 MB); past it the oldest lines give way, and one
// line at the top says how many.
#pragma once

#include <QColor>
#include <QList>
#include <QPlainTextEdit>

class EventLog : public QPlainTextEdit {
  Q_OBJECT

 public:
  // In characters of text (UTF-16, two bytes each).
  static constexpr qsizetype kDefaultCapacity = 32 * 1024 * 1024;
  static constexpr int kLinesPerParagraph = 64;

  explicit EventLog(QWidget *parent = nullptr);

  // Appends `text` as a new line in `colour` and scrolls to the last line,
  // wherever the view was.
  void appendLine(const QString &text, const QColor &colour);

  struct Line {
    QString text;
    QColor colour;  // invalid where the line shows more than one colour
  };
  // Every line as shown, oldest first.
  QList<Line> lines() const;

  qsizetype capacity() const { return capacity_; }
  void setCapacity(qsizetype characters);
  // Lines given way to the capacity so far.
  qsizetype linesRemoved() const { return linesRemoved_; }
  static QString removedNotice(qsizetype lines, qsizetype capacity);

 signals:
  // After the line is shown.
  void lineAppended(const QString &text, const QColor &colour);

 private:
  void giveWayToCapacity();

  qsizetype capacity_ = kDefaultCapacity;
  qsizetype linesRemoved_ = 0;
  int linesInLastParagraph_ = 0;
};
