/*
 * Stores the raw position, then draws it clamped: 130 is kept, 100 shown.
 */
#include "LevelBar.h"

LevelBar::LevelBar(QWidget *parent) : QProgressBar(parent) {
  setRange(0, 100);
  setTextVisible(false);
  setPosition(0);
}

void LevelBar::setPosition(int position) {
  position_ = position;
  setValue(qBound(minimum(), position, maximum()));
}
