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

void resizeWithinScreen(QWidget &widget, QSize wanted) {
  const QSize available = availableClientSize(widget);
  widget.resize(available.isEmpty() ? wanted : wanted.boundedTo(available));
}
