#include "NumberText.h"

#include <QRegularExpression>
#include <cmath>

namespace quorvel::probe {

QString fixed(double value, int decimals) {
  // Qt rounds the exact binary value, and exact ties away from zero.
  QString text = QString::number(value, 'f', decimals);
  if (text.startsWith('-') && !text.contains(QRegularExpression("[1-9]")))
    text.remove(0, 1);
  return text;
}

QString signedFixed(double value, int decimals) {
  const QString text = fixed(value, decimals);
  if (text.startsWith('-')) return text;
  return text.contains(QRegularExpression("[1-9]")) ? "+" + text : text;
}

QString dbfs(double level) {
  if (!(level > 0)) return "-inf";
  return fixed(20.0 * std::log10(level), 1);
}

}  // namespace quorvel::probe
