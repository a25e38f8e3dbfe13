#include "RoundTripText.h"

#include "LatencyOutput.h"
#include "NumberFormat.h"

using quorvel::probe::BufferMeasurement;
using quorvel::probe::LatencyRun;

QString fromSession(const std::string &text) {
  return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}

QString whyNotMeasured(const LatencyRun &run) {
  return run.failure.empty() ? QString::fromLatin1(quorvel::measure::toString(
                                   run.result.status))
                             : fromSession(run.failure);
}

QString formatSigned(double value, int decimals) {
  const QString text = formatFixed(value, decimals);
  const bool zero = formatFixed(0.0, decimals) == text;
  return value > 0 && !zero ? QStringLiteral("+") + text : text;
}

QString polarityWord(quorvel::measure::Polarity polarity) {
  // The word the probe's text and CSV use.
  return QString::fromLatin1(quorvel::probe::polarityWord(polarity));
}

int framesOf(const BufferMeasurement &buffer) {
  return buffer.started ? buffer.frames : buffer.requestedFrames;
}

double msOf(double frames, double sampleRate) {
  return sampleRate > 0 ? frames * 1000.0 / sampleRate : 0.0;
}

RoundTripLine roundTripLine(const BufferMeasurement &buffer) {
  const QString at = QStringLiteral(". Round trip at ") +
                     formatCount(framesOf(buffer)) + QStringLiteral(" frames");
  if (buffer.runs.empty())
    return {at + QStringLiteral(" not measured : the device did not start")};
  const LatencyRun &run = buffer.runs.front();
  if (!run.hasFigure())
    return {at + QStringLiteral(" not measured : ") + whyNotMeasured(run)};
  const double reported = buffer.reportedTotal();
  return {at + QStringLiteral(" : ") + formatMilliseconds(run.result.ms) +
              QStringLiteral(" (") + formatFixed(run.result.frames, 3) +
              QStringLiteral(" frames), reported ") +
              formatMilliseconds(msOf(reported, buffer.sampleRate)) +
              QStringLiteral(" (") + formatCount(buffer.reportedTotal()) +
              QStringLiteral(" frames), extra ") +
              formatSigned(run.extraFrames, 3) + QStringLiteral(" frames (") +
              formatSigned(run.extraMs, 3) + QStringLiteral(" ms), polarity ") +
              polarityWord(run.result.polarity),
          true};
}

RoundTripLine serverSizeLine(const quorvel::probe::ServerSizeChange &change) {
  const QString size = formatCount(change.before) + QStringLiteral(" frames");
  if (change.restored)
    return {QStringLiteral(". Server buffer size set back to ") + size, true};
  return {QStringLiteral(". Server buffer size not set back to ") + size +
              QStringLiteral(" : ") + fromSession(change.failure),
          false};
}
