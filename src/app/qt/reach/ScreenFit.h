// Windows that fit the screen they open on: never larger than its available
// area (task bars and panels left out), frame included.
#pragma once

#include <QSize>

class QWidget;

// The largest client size whose window, frame included, fits the available
// area of the screen `widget` opens on (the primary screen until it has one).
QSize availableClientSize(const QWidget &widget);

// `wanted` cut down to what fits; resizes `widget` to it.
void resizeWithinScreen(QWidget &widget, QSize wanted);

// Moves a shown window, frame included, back inside the available area
// where it sticks out (as far as its size allows: top and left first).
void moveIntoScreen(QWidget &window);
