/*
 * Gives peerFigure the tool's name, a pattern for its output and a callback that wires its ports.
 */
#include "JackPeerFigures.h"

#include <QRegularExpression>

#include "PeerFigure.h"

namespace quorvel::testing {

std::optional<double> jackIodelayFigure(JackLoopClient &loop) {
  // Only the frames are captured, not the milliseconds: "123.456 frames 2.572 ms total roundtrip
  // latency" yields 123.456.
  return peerFigure(
      QStringLiteral("jack_iodelay"), {},
      QRegularExpression(QStringLiteral(
          "([0-9]+\\.[0-9]+) frames +[0-9.]+ ms total roundtrip latency")),
      [&] { return loop.wireBetween("jack_delay:out", "jack_delay:in"); });
}

}  // namespace quorvel::testing
