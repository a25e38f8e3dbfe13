/*
 * Runs the probe and jack_delay over one JACK loop so that tests can compare their figures. The
 * probe's run looks the loop's ports up among the first listed device's channels, then either
 * leaves the wiring to the device or makes it once the process is up.
 */
#include "ProbeLoopRuns.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>

#include "PeerFigure.h"

namespace probe_test {

using quorvel::testing::JackLoopClient;

std::optional<double> jackDelayFigure(const JackLoopClient &loop, bool excess) {
  QStringList arguments = {"-O", QString::fromStdString(loop.input()), "-I",
                           QString::fromStdString(loop.output())};
  if (excess) arguments << "-E";
  return quorvel::testing::peerFigure(
      "jack_delay", arguments, QRegularExpression("(-?[0-9]+\\.[0-9]+) frames"),
      {}, 6);
}

ProbeOutcome probeThrough(JackLoopClient &loop, const QStringList &command,
                          const QStringList &extra,
                          const std::function<void()> &meanwhile,
                          const std::function<void(QProcess &)> &withProcess) {
  const QProcessEnvironment environment =
      QProcessEnvironment::systemEnvironment();
  const QJsonObject device = firstListedDevice(environment);
  const int out = channelNamed(device, "outputs", loop.input());
  const int in = channelNamed(device, "inputs", loop.output());
  // Both lookups must succeed: with just one found, both channels fall back to 0 and the loop is
  // wired by hand.
  const bool own = out >= 0 && in >= 0;
  QStringList arguments = command;
  arguments << "--device" << device["name"].toString() << "--out"
            << QString::number(own ? out : 0) << "--in"
            << QString::number(own ? in : 0) << extra;
  // Ports the test wires itself must exist first; a loop the device's own
  // channels reach is wired by the device.
  if (!own)
    arguments << "--warmup"
              << "2";
  return runProbeSeen(arguments, environment, [&](QProcess &probe) {
    if (!own) {
      // A failed assertion leaves just this lambda, so both callbacks are skipped while the probe
      // is still waited for.
      ASSERT_TRUE(loop.wireBetween("Quorvel:out_1", "Quorvel:in_1"));
    }
    if (meanwhile) meanwhile();
    if (withProcess) withProcess(probe);
  });
}

// Amplitude, not power: -6.02 dB gives about 0.5.
double gainOf(double db) { return std::pow(10.0, db / 20.0); }

}  // namespace probe_test
