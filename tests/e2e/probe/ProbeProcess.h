// Runs the real quorvel-probe and collects what it says.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>
#include <string>

class QProcess;

namespace probe_test {

struct ProbeOutcome {
  bool finished = false;
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
  double seconds = 0;  // wall time, for the record only

  QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
  QStringList errLines() const;
};

// The environment the virtual device's tests run in: no JACK server that
// could be found, so the device list is the same on any machine.
QProcessEnvironment withoutJack();

// `whileRunning` is called once the process has started, while it runs.
ProbeOutcome runProbe(const QStringList &arguments,
                      const QProcessEnvironment &environment = withoutJack(),
                      const std::function<void()> &whileRunning = {},
                      int timeoutMs = 120000);
// The same, `whileRunning` given the process (to signal it).
ProbeOutcome runProbeSeen(const QStringList &arguments,
                          const QProcessEnvironment &environment,
                          const std::function<void(QProcess &)> &whileRunning,
                          int timeoutMs = 120000);

// Where the probe's standard output goes in runProbeWithOutput.
enum class StandardOutputTarget { pipe, fullDevice, closed };
// The probe with its standard output to `target` (the virtual device's
// environment); `out` stays empty but for `pipe`.
ProbeOutcome runProbeWithOutput(const QStringList &arguments,
                                StandardOutputTarget target);

// The first device `list --json` shows (a JACK server's, where one runs),
// and the number of its channel named `name` ("inputs" or "outputs"), or -1.
QJsonObject firstListedDevice(const QProcessEnvironment &environment);
int channelNamed(const QJsonObject &device, const char *direction,
                 const std::string &name);

}  // namespace probe_test
