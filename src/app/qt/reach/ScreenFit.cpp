/*
 * Works out how large a window's client area may be on its screen, and shrinks or shifts windows
 * to match. Sizing goes through availableClientSize, which takes the frame off the available area;
 * moveIntoScreen compares the real frame instead, so it needs a shown window.
 */
#include "ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {

// The frame a window manager adds: known only once the window is shown, so
// taken from the style before, as a title bar and a border on each side.
QSize frameAllowance(const QWidget &widget) {
  const QWidget *window = widget.window();
  const QRect frame = window->frameGeometry();
  const QRect inside = window->geometry();
  if (window->isVisible() && frame != inside)
    return frame.size() - inside.size();
  const QStyle *style = widget.style();
  const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
  return {2 * border,
          style->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * border};
}

}  // namespace

QSize availableClientSize(const QWidget &widget) {
  const QScreen *screen = widget.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  return (screen->availableGeometry().size() - frameAllowance(widget))
      .expandedTo({0, 0});
}

void moveIntoScreen(QWidget &window) {
  const QScreen *screen = window.screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = window.frameGeometry();
  QPoint shift;
  // The left edge is tested with this shift applied, so it wins when the window is too wide: area
  // 0 to 1919 and frame 100 to 2299 give -380, then -100, which puts the left edge at 0.
  if (frame.right() > area.right()) shift.rx() = area.right() - frame.right();
  if (frame.left() + shift.x() < area.left())
    shift.rx() = area.left() - frame.left();
  if (frame.bottom() > area.bottom())
    shift.ry() = area.bottom() - frame.bottom();
  if (frame.top() + shift.y() < area.top())
    shift.ry() = area.top() - frame.top();
  if (!shift.isNull()) window.move(window.pos() + shift);
}

void resizeWithinScreen(QWidget &widget, QSize wanted) {
  const QSize available = availableClientSize(widget);
  // An empty size means no screen or no room, and then `wanted` goes through uncut.
  widget.resize(available.isEmpty() ? wanted : wanted.boundedTo(available));
}
