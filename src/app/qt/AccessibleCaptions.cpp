#include "AccessibleCaptions.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <mutex>

namespace {

constexpr char kCaptionProperty[] = "accessibleCaption";

// A QLabel announces a change of its text as a change of its name as long
// as it has no accessible name of its own: the name is composed here, so
// every change is read out with its caption.
class CaptionedFigure : public QAccessibleWidget {
 public:
  explicit CaptionedFigure(QLabel *label)
      : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    const auto *label = static_cast<const QLabel *>(object());
    const QString caption = label->property(kCaptionProperty).toString();
    switch (t) {
      case QAccessible::Name:
        return caption + QStringLiteral(": ") + label->text();
      case QAccessible::Value:
        return label->text();
      default:
        return QAccessibleWidget::text(t);
    }
  }
};

QAccessibleInterface *captionedFigures(const QString &, QObject *object) {
  auto *label = qobject_cast<QLabel *>(object);
  if (!label || !label->property(kCaptionProperty).isValid()) return nullptr;
  return new CaptionedFigure(label);
}

}  // namespace

void readFigureUnderCaption(QLabel *figure, const QString &caption,
                            QLabel *captionLabel) {
  static std::once_flag installed;
  std::call_once(installed,
                 [] { QAccessible::installFactory(captionedFigures); });
  figure->setProperty(kCaptionProperty, caption);
  // An interface made before (a label announces its creation) would be
  // kept and asked instead of the one above.
  if (QAccessibleInterface *made =
          QAccessible::queryAccessibleInterface(figure))
    if (!dynamic_cast<CaptionedFigure *>(made))
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  if (captionLabel) captionLabel->setBuddy(figure);
}
