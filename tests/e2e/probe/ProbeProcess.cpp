/*
 * Starts the probe as a child process, waits for it and gathers its exit code and output into a
 * ProbeOutcome. runProbe is a thin layer over runProbeSeen, and firstListedDevice parses the JSON
 * that a runProbe call prints. channelNamed then searches the object so returned.
 */
#include "ProbeProcess.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>

namespace probe_test {

QStringList ProbeOutcome::errLines() const {
  return QString::fromUtf8(err).split('\n', Qt::SkipEmptyParts);
}

QProcessEnvironment withoutJack() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("JACK_DEFAULT_SERVER",
                     QString("quorvel-probe-test-none-%1").arg(getpid()));
  // Keeps libjack from starting a server when none answers to the name above.
  environment.insert("JACK_NO_START_SERVER", "1");
  return environment;
}

ProbeOutcome runProbe(const QStringList &arguments,
                      const QProcessEnvironment &environment,
                      const std::function<void()> &whileRunning,
                      int timeoutMs) {
  return runProbeSeen(
      arguments, environment,
      [&](QProcess &) {
        // The wrapping lambda is never empty, so an empty callback has to be caught here; calling
        // one would throw std::bad_function_call.
        if (whileRunning) whileRunning();
      },
      timeoutMs);
}

ProbeOutcome runProbeSeen(const QStringList &arguments,
                          const QProcessEnvironment &environment,
                          const std::function<void(QProcess &)> &whileRunning,
                          int timeoutMs) {
  QProcess process;
  process.setProcessEnvironment(environment);
  QElapsedTimer timer;
  timer.start();
  process.start(QUORVEL_PROBE_PATH, arguments);
  ProbeOutcome outcome;
  // A probe that never started gives the defaults: finished false, exit code -1, no output.
  if (!process.waitForStarted()) return outcome;
  if (whileRunning) whileRunning(process);
  // The timeout counts from here, after the callback has returned, whereas seconds covers both.
  outcome.finished = process.waitForFinished(timeoutMs);
  if (!outcome.finished) {
    process.kill();
    // The killed process must have ended before its status is read; it counts as a crash, so the
    // exit code becomes -1.
    process.waitForFinished();
  }
  outcome.seconds = double(timer.nsecsElapsed()) / 1e9;
  outcome.exitCode =
      process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  outcome.out = process.readAllStandardOutput();
  outcome.err = process.readAllStandardError();
  return outcome;
}

ProbeOutcome runProbeWithOutput(const QStringList &arguments,
                                StandardOutputTarget target) {
  QProcess process;
  process.setProcessEnvironment(withoutJack());
  if (target == StandardOutputTarget::fullDevice)
    process.setStandardOutputFile("/dev/full");
  // sh takes the first word after the script as $0 and the rest as $@, so exec puts the probe in
  // the shell's place and the exit code is the probe's own.
  if (target == StandardOutputTarget::closed)
    // The shell closes it before the probe begins: `probe ... >&-`.
    process.start("/bin/sh", QStringList{"-c", "exec \"$0\" \"$@\" >&-",
                                         QUORVEL_PROBE_PATH} +
                                 arguments);
  else
    process.start(QUORVEL_PROBE_PATH, arguments);
  ProbeOutcome outcome;
  if (!process.waitForStarted()) return outcome;
  outcome.finished = process.waitForFinished(120000);
  if (!outcome.finished) {
    process.kill();
    process.waitForFinished();
  }
  outcome.exitCode =
      process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  outcome.out = process.readAllStandardOutput();
  outcome.err = process.readAllStandardError();
  return outcome;
}

QJsonObject firstListedDevice(const QProcessEnvironment &environment) {
  const ProbeOutcome listing = runProbe({"list", "--json"}, environment);
  // Output that is not JSON, or an empty list, ends as an empty object, for which channelNamed
  // returns -1.
  return listing.json()["devices"].toArray().first().toObject();
}

int channelNamed(const QJsonObject &device, const char *direction,
                 const std::string &name) {
  // The number returned is the entry's own field, not its place in the array.
  for (const QJsonValue channel : device[direction].toArray())
    if (channel["name"].toString().toStdString() == name)
      return channel["channel"].toInt();
  return -1;
}

}  // namespace probe_test
