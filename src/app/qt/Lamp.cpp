#include "Lamp.h"

#include <QPainter>

Lamp::Lamp(QWidget *parent) : QWidget(parent) {}

void Lamp::setColour(const QColor &colour) {
  if (colour == colour_) return;
  colour_ = colour;
  update();
  emit colourChanged(colour_);
}

void Lamp::paintEvent(QPaintEvent *) {
  // A one-pixel black outline around the fill, as a drawn shape has.
  QPainter painter(this);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(colour_);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
