// A status lamp: a small filled rectangle whose fill colour tells the state of
// one stage. A screen reader reads the stage and its state in words
// ("Bass ASIO: started"), since the colour alone tells it nothing.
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
  // The stage the lamp stands for, as its caption names it.
  void setCaption(const QString &caption);
  // "off", "started", "failed"; empty for a colour that is none of the
  // lamp colours.
  QString stateWord() const;

 signals:
  void colourChanged(const QColor &colour);

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  void nameForReaders();

  QColor colour_ = Qt::white;
  QString caption_;
};
