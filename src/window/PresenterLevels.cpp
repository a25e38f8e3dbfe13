// The level display, refreshed by the window's 100 ms timer.
#include "AsioRelay.h"
#include "LevelScale.h"
#include "Presenter.h"

float DbLeft = 0;
float DbRight = 0;

namespace quorvel::window {

void Presenter::showLevels() {
  // One read per side: the value tested is the value converted.
  DbLeft = rmsToDb(RmsLeft.load(std::memory_order_relaxed));
  DbRight = rmsToDb(RmsRight.load(std::memory_order_relaxed));
  // While nothing plays the levels stay put: an idle window's tick ends
  // here, without formatting captions nobody would see change.
  if (DbLeft == shownDbLeft_ && DbRight == shownDbRight_) return;
  shownDbLeft_ = DbLeft;
  shownDbRight_ = DbRight;
  view_.showLevels({figures_.decibels(DbLeft), barPosition(DbLeft)},
                   {figures_.decibels(DbRight), barPosition(DbRight)});
}

}  // namespace quorvel::window
