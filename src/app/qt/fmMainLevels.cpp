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
  // While nothing plays the levels stay put: an idle window's tick ends
  // here, without formatting captions nobody would see change.
  if (DbLeft == shownDbLeft_ && DbRight == shownDbRight_) return;
  shownDbLeft_ = DbLeft;
  shownDbRight_ = DbRight;
  lblLevelLeft->setText(dbCaption(DbLeft));
  lblLevelRight->setText(dbCaption(DbRight));
  pbLevelLeft->setPosition(barPosition(DbLeft));
  pbLevelRight->setPosition(barPosition(DbRight));
}
