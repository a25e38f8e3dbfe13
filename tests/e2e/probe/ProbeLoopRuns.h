// The probe run over a JACK loop client of the test's own, and jack_delay's
// figure for the same loop, for the tests that hold the two side by side.
#pragma once

#include <QProcess>
#include <QStringList>
#include <functional>
#include <optional>

#include "JackLoopClient.h"
#include "ProbeProcess.h"

namespace probe_test {

// jack_delay's figure once it has printed six: the round trip or, with
// `excess`, what it takes beyond the ports' latencies.
std::optional<double> jackDelayFigure(
    const quorvel::testing::JackLoopClient &loop, bool excess = false);

// A probe command on the server's device, its first channels wired to the
// loop while the warm-up keeps it silent, or the loop's own ports when
// they are the device's channels.
ProbeOutcome probeThrough(
    quorvel::testing::JackLoopClient &loop, const QStringList &command,
    const QStringList &extra = {}, const std::function<void()> &meanwhile = {},
    const std::function<void(QProcess &)> &withProcess = {});

// A gain of `db` decibels.
double gainOf(double db);

}  // namespace probe_test
