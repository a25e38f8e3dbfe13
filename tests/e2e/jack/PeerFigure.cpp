/*
 * Starts a tool, rescans its growing output for matching lines until enough have come, then stops
 * it, by force if it ignores the request for 5 seconds.
 */
#include "PeerFigure.h"

#include <QProcess>

namespace quorvel::testing {

std::optional<double> peerFigure(const QString &program,
                                 const QStringList &arguments,
                                 const QRegularExpression &line,
                                 const std::function<bool()> &wire,
                                 int wanted) {
  QProcess peer;
  // Line-buffered, so its lines arrive while it runs.
  peer.start(QStringLiteral("stdbuf"),
             QStringList{QStringLiteral("-oL"), program} + arguments);
  if (!peer.waitForStarted()) return std::nullopt;
  const bool wired = !wire || wire();
  std::optional<double> figure;
  int figures = 0;
  QByteArray text;
  // The 10 seconds bound each wait for new output, not the whole run.
  while (wired && figures < wanted && peer.waitForReadyRead(10000)) {
    text += peer.readAllStandardOutput();
    // Counted afresh over all the text so far, so a line split between two reads still matches
    // once its rest arrives.
    figures = 0;
    for (auto match = line.globalMatch(QString::fromUtf8(text));
         match.hasNext();) {
      figure = match.next().captured(1).toDouble();
      ++figures;
    }
  }
  peer.terminate();
  if (!peer.waitForFinished(5000)) {
    peer.kill();
    peer.waitForFinished();
  }
  return figures >= wanted ? figure : std::nullopt;
}

}  // namespace quorvel::testing
