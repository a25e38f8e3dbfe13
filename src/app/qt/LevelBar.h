// A progress bar that takes any position: below its minimum it is drawn
// empty, above its maximum full. (QProgressBar ignores such values.)
#pragma once

#include <QProgressBar>

class LevelBar : public QProgressBar {
  Q_OBJECT

 public:
  explicit LevelBar(QWidget *parent = nullptr);

  // The position as set, before it is clamped for drawing.
  int position() const { return position_; }
  void setPosition(int position);

 private:
  int position_ = 0;
};
