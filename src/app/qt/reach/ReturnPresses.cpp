#include "ReturnPresses.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>

namespace {

class ReturnPresses : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
      return false;
    // Modified, the key belongs to whatever shortcut it forms.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || !button->isEnabled()) return false;
    // Held down, the key presses once.
    if (!key->isAutoRepeat()) button->click();
    return true;
  }
};

ReturnPresses *filter() {
  // Lives as long as the application; every button shares it.
  static auto *shared = new ReturnPresses(QCoreApplication::instance());
  return shared;
}

}  // namespace

void pressOnReturn(QAbstractButton *button) {
  button->installEventFilter(filter());
}
