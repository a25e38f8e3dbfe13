#include "Lamp.h"

#include <QPainter>

#include "Colours.h"

Lamp::Lamp(QWidget *parent) : QWidget(parent) {}

void Lamp::setColour(const QColor &colour) {
  if (colour == colour_) return;
  colour_ = colour;
  update();
  nameForReaders();
  emit colourChanged(colour_);
}

void Lamp::setCaption(const QString &caption) {
  caption_ = caption;
  nameForReaders();
}

QString Lamp::stateWord() const {
  if (colour_ == clSilver) return QStringLiteral("off");
  if (colour_ == clLime) return QStringLiteral("started");
  if (colour_ == clRed) return QStringLiteral("failed");
  return {};
}

void Lamp::nameForReaders() {
  // Setting the name tells an attached reader that it changed.
  const QString state = stateWord();
  setAccessibleName(state.isEmpty() ? caption_
                                    : caption_ + QStringLiteral(": ") + state);
}

void Lamp::paintEvent(QPaintEvent *) {
  // A one-pixel black outline around the fill, as a drawn shape has.
  QPainter painter(this);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(colour_);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
