// A status lamp: a small filled rectangle whose fill colour tells the state of
// one stage.
#pragma once

#include <QColor>
#include <QWidget>

class Lamp : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY colourChanged)

 public:
  explicit Lamp(QWidget *parent = nullptr);

  QColor colour() const { return colour_; }
  void setColour(const QColor &colour);

 signals:
  void colourChanged(const QColor &colour);

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QColor colour_ = Qt::white;
};
