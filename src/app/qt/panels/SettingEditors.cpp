#include "SettingEditors.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalBlocker>

#include "SettingNumbers.h"

namespace {

class ChoiceEditor final : public SettingEditor {
 public:
  ChoiceEditor(const HostSetting &setting, QWidget *parent,
               UserChange onUserChange)
      : box_(new QComboBox(parent)) {
    // Each item keeps the driver's own bytes, handed back as they came.
    for (const QByteArray &choice : setting.choices)
      box_->addItem(QString::fromLocal8Bit(choice), choice);
    show(setting.value);
    QObject::connect(box_, &QComboBox::activated, box_,
                     [this, onUserChange](int index) {
                       onUserChange(box_->itemData(index).toByteArray());
                     });
  }
  QWidget *widget() const override { return box_; }
  void show(const QByteArray &value) override {
    const QSignalBlocker blocker(box_);
    // A value that is none of the choices selects none.
    box_->setCurrentIndex(box_->findData(value));
  }

 private:
  QComboBox *box_;
};

// The other decimal separator typed in place of the locale's (a habit, or
// another locale's figures pasted) is taken as the decimal separator: Qt
// would read it as a group separator and take a number ten or a thousand
// times too large. Group separators are never shown, and refused typed.
class DecimalSpinBox final : public QDoubleSpinBox {
 public:
  using QDoubleSpinBox::QDoubleSpinBox;

  QValidator::State validate(QString &input, int &pos) const override {
    input = withDecimalPoint(input);
    const QString group = locale().groupSeparator();
    if (!group.isEmpty() && input.contains(group)) return QValidator::Invalid;
    return QDoubleSpinBox::validate(input, pos);
  }
  double valueFromText(const QString &text) const override {
    return QDoubleSpinBox::valueFromText(withDecimalPoint(text));
  }

 private:
  QString withDecimalPoint(QString text) const {
    const QString point = locale().decimalPoint();
    for (const QChar separator : {QLatin1Char('.'), QLatin1Char(',')})
      if (point != separator) text.replace(separator, point);
    return text;
  }
};

// A driver's figure is C-locale text ("5.333 ms", "12.3 %"); its measured
// numbers are shown with the user's decimal separator, as the window's are.
// Only a number with a unit after it counts, so a name such as "USB Audio
// 2.0" stays as it is.
QString localisedFigure(const QByteArray &value) {
  static const QRegularExpression measured(QStringLiteral(
      R"((?<![\w.,])(-?\d+)\.(\d+)(?=\s*(?:ms|s|%|Hz|kHz|dB|dBFS|frames?)(?!\w)))"));
  QString text = QString::fromLocal8Bit(value);
  const QString point = QLocale().decimalPoint();
  if (point == QStringLiteral(".")) return text;
  return text.replace(measured,
                      QStringLiteral("\\1") + point + QStringLiteral("\\2"));
}

class NumberEditor final : public SettingEditor {
 public:
  NumberEditor(const HostSetting &setting, QWidget *parent,
               UserChange onUserChange)
      : box_(new DecimalSpinBox(parent)),
        minimum_(setting.minimum),
        maximum_(std::max(setting.minimum, setting.maximum)),
        step_(setting.step),
        decimals_(decimalsFor(setting.step, setting.minimum, setting.maximum,
                              setting.value)) {
    // Decimals first: the spin box rounds its range to them.
    box_->setDecimals(decimals_);
    box_->setRange(minimum_, maximum_);
    box_->setSingleStep(step_ > 0 ? step_ : std::pow(10.0, -decimals_));
    // One change when the user is done typing, not one per keystroke.
    box_->setKeyboardTracking(false);
    show(setting.value);
    QObject::connect(box_, &QDoubleSpinBox::valueChanged, box_,
                     [this, onUserChange](double value) {
                       const double snapped =
                           snapToGrid(value, minimum_, maximum_, step_);
                       if (snapped != value)
                         show(numberText(snapped, decimals_));
                       onUserChange(numberText(snapped, decimals_));
                     });
  }
  QWidget *widget() const override { return box_; }
  void show(const QByteArray &value) override {
    const QSignalBlocker blocker(box_);
    box_->setValue(parseNumber(value).value_or(minimum_));
  }

 private:
  QDoubleSpinBox *box_;
  double minimum_, maximum_, step_;
  int decimals_;
};

class TextEditor final : public SettingEditor {
 public:
  TextEditor(const HostSetting &setting, QWidget *parent,
             UserChange onUserChange)
      : line_(new QLineEdit(parent)) {
    show(setting.value);
    QObject::connect(line_, &QLineEdit::editingFinished, line_,
                     [this, onUserChange] {
                       // Leaving the line unchanged is no change.
                       if (!line_->isModified()) return;
                       line_->setModified(false);
                       onUserChange(line_->text().toLocal8Bit());
                     });
  }
  QWidget *widget() const override { return line_; }
  void show(const QByteArray &value) override {
    const QSignalBlocker blocker(line_);
    line_->setText(QString::fromLocal8Bit(value));
  }

 private:
  QLineEdit *line_;
};

class FigureView final : public SettingEditor {
 public:
  FigureView(const HostSetting &setting, QWidget *parent)
      : label_(new QLabel(parent)) {
    label_->setTextFormat(Qt::PlainText);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    show(setting.value);
  }
  QWidget *widget() const override { return label_; }
  void show(const QByteArray &value) override {
    label_->setText(localisedFigure(value));
  }

 private:
  QLabel *label_;
};

}  // namespace

std::unique_ptr<SettingEditor> makeEditor(const HostSetting &setting,
                                          QWidget *parent,
                                          UserChange onUserChange) {
  switch (setting.kind) {
    case HostSetting::Kind::choice:
      return std::make_unique<ChoiceEditor>(setting, parent,
                                            std::move(onUserChange));
    case HostSetting::Kind::number:
      return std::make_unique<NumberEditor>(setting, parent,
                                            std::move(onUserChange));
    case HostSetting::Kind::text:
      return std::make_unique<TextEditor>(setting, parent,
                                          std::move(onUserChange));
    case HostSetting::Kind::figure:
      break;
  }
  return std::make_unique<FigureView>(setting, parent);
}
