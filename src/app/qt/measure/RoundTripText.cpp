/*
 * Converts the presenter's texts to QString, from UTF-8 or, for the polarity word, Latin-1; signed
 * numbers are formatted by the user's figures first.
 */
#include "RoundTripText.h"

#include "NumberFormat.h"

QString fromSession(const std::string &text) {
  return QString::fromStdString(text);
}

QString whyNotMeasured(const quorvel::probe::LatencyRun &run) {
  return fromSession(quorvel::window::whyNotMeasured(run));
}

QString formatSigned(double value, int decimals) {
  return fromSession(userFigures().signedFixed(value, decimals));
}

QString polarityWord(quorvel::measure::Polarity polarity) {
  return QString::fromLatin1(quorvel::window::polarityWord(polarity));
}
