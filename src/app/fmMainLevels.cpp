// The level display, refreshed by Timer1.
#include <QLabel>

#include "AsioRelay.h"
#include "LevelBar.h"
#include "LevelScale.h"
#include "fmMain.h"

float DbLeft = 0;
float DbRight = 0;

void TForm1::Timer1Timer() {
  // One read per side: the value tested is the value converted.
  DbLeft = rmsToDb(RmsLeft.load(std::memory_order_relaxed));
  DbRight = rmsToDb(RmsRight.load(std::memory_order_relaxed));
  lblLevelLeft->setText(dbCaption(DbLeft));
  lblLevelRight->setText(dbCaption(DbRight));
  pbLevelLeft->setPosition(barPosition(DbLeft));
  pbLevelRight->setPosition(barPosition(DbRight));
}
