// quorvel-probe's time to its first figure against jack_delay's, on one loop
// in one run: a dummy jackd of the benchmark's own (48 kHz, 256 frames) and
// a loop client delaying 100 frames (356 frames round trip), its ports
// physical so that both programs wire themselves to them.
//   - probe: `quorvel-probe latency --json` from its launch until its
//     figure is on stdout;
//   - jack_delay: from its launch until its first figure line, then it is
//     stopped.
// The two take turns within each round, so drift in the load of the
// machine hits both alike; a first round only warms the caches. The
// summary gives min/median/max of each, the ratio probe / jack_delay per
// round, the spread of the probe's figures and how far they lie from
// jack_delay's.
#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "JackLoopClient.h"
#include "JackServerProcess.h"
#include "ProbeProcess.h"
#include "Spread.h"

namespace {

using quorvel::bench::printSpread;
using quorvel::bench::Spread;
using quorvel::bench::spread;

using quorvel::testing::JackLoopClient;
using quorvel::testing::JackServerProcess;

using probe_test::channelNamed;
using probe_test::firstListedDevice;

constexpr int kDefaultRuns = 5;
constexpr int kRate = 48000;
constexpr int kPeriod = 256;
constexpr std::size_t kLoopDelay = 100;
// Each program gets this long for a figure before it is killed.
constexpr int kDeadlineMs = 15000;

struct Sample {
  double seconds = 0;  // launch to figure on stdout
  double frames = 0;   // the figure
  // The probe's: launch to its device started, and to it stopped again
  // (from its --verbose lines); its own count from the start to the figure,
  // and the part of that spent waiting for a quiet loop.
  double startedSeconds = -1;
  double stoppedSeconds = -1;
  double audioSeconds = -1;
  double quietWaitSeconds = -1;
};

void stop(QProcess &process) {
  process.terminate();
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished(5000);
  }
}

// Reads stdout until `done` says the text holds what is wanted, or until
// the deadline; the time since `clock` started when it did.
std::optional<double> readUntil(QProcess &process, const QElapsedTimer &clock,
                                QByteArray &text,
                                bool (*done)(const QByteArray &)) {
  while (!done(text)) {
    const qint64 left = kDeadlineMs - clock.elapsed();
    if (left <= 0 || !process.waitForReadyRead(int(left))) return std::nullopt;
    text += process.readAllStandardOutput();
  }
  return clock.nsecsElapsed() * 1e-9;
}

const QRegularExpression &jackDelayLine() {
  static const QRegularExpression line("(-?[0-9]+\\.[0-9]+) frames");
  return line;
}

std::optional<Sample> jackDelayRun(const JackLoopClient &loop) {
  QProcess peer;
  QElapsedTimer clock;
  clock.start();
  // Line-buffered, so its first line arrives when it prints it.
  peer.start("stdbuf",
             {"-oL", "jack_delay", "-O", QString::fromStdString(loop.input()),
              "-I", QString::fromStdString(loop.output())});
  if (!peer.waitForStarted(kDeadlineMs)) return std::nullopt;
  QByteArray text;
  const std::optional<double> seconds =
      readUntil(peer, clock, text, [](const QByteArray &t) {
        return jackDelayLine().match(QString::fromUtf8(t)).hasMatch();
      });
  stop(peer);
  if (!seconds) {
    std::fprintf(stderr, "jack_delay: %s%s\n",
                 peer.readAllStandardError().constData(), text.constData());
    return std::nullopt;
  }
  Sample sample;
  sample.seconds = *seconds;
  sample.frames =
      jackDelayLine().match(QString::fromUtf8(text)).captured(1).toDouble();
  return sample;
}

std::optional<Sample> probeRun(const QStringList &arguments) {
  QProcess probe;
  // Its stderr is unbuffered: the --verbose lines arrive when they are said.
  probe.setProcessChannelMode(QProcess::MergedChannels);
  QElapsedTimer clock;
  clock.start();
  probe.start(QUORVEL_PROBE, arguments + QStringList{"--verbose"});
  if (!probe.waitForStarted(kDeadlineMs)) return std::nullopt;
  QByteArray text;
  Sample sample;
  const auto seen = [&](const char *what, double &at) {
    if (at < 0 && text.contains(what)) at = clock.nsecsElapsed() * 1e-9;
  };
  // The JSON is printed whole once the figure is there.
  std::optional<double> seconds;
  while (!text.contains("\"measured\"") && !text.contains("\"failure\"")) {
    const qint64 left = kDeadlineMs - clock.elapsed();
    if (left <= 0 || !probe.waitForReadyRead(int(left))) break;
    text += probe.readAll();
    seen("quorvel-probe: started", sample.startedSeconds);
    seen("quorvel-probe: stopped", sample.stoppedSeconds);
  }
  if (text.contains("\"measured\"")) seconds = clock.nsecsElapsed() * 1e-9;
  if (!probe.waitForFinished(kDeadlineMs)) stop(probe);
  text += probe.readAll();
  if (!seconds || probe.exitCode() != 0) {
    std::fprintf(stderr, "quorvel-probe: %s\n", text.constData());
    return std::nullopt;
  }
  // The JSON runs from a line "{" to a line "}"; --verbose lines may come
  // before and after it.
  const qsizetype begin = text.indexOf("\n{") + 1;
  const qsizetype end = text.indexOf("\n}\n", begin);
  const QJsonObject run =
      QJsonDocument::fromJson(text.mid(begin, end < 0 ? -1 : end + 2 - begin))
          .object()["buffers"][0]["runs"][0]
          .toObject();
  sample.seconds = *seconds;
  sample.frames = run["measured"]["frames"].toDouble();
  sample.audioSeconds = run["seconds"].toDouble();
  sample.quietWaitSeconds = run["quietWaitSeconds"].toDouble();
  return sample;
}

std::vector<double> field(const std::vector<Sample> &samples,
                          double Sample::*member) {
  std::vector<double> values;
  for (const Sample &s : samples) values.push_back(s.*member);
  return values;
}

// Rounds of both programs on `loop`, then the summary.
bool benchLoop(const char *label, const JackLoopClient &loop,
               const QJsonObject &device, int runs) {
  const int out = channelNamed(device, "outputs", loop.input());
  const int in = channelNamed(device, "inputs", loop.output());
  if (out < 0 || in < 0) {
    std::fprintf(stderr, "the server's device does not list %s\n", label);
    return false;
  }
  const QStringList probeArguments = {"latency",
                                      "--device",
                                      device["name"].toString(),
                                      "--out",
                                      QString::number(out),
                                      "--in",
                                      QString::number(in),
                                      "--json"};
  std::printf("%s\n%-6s %-12s %12s %14s %14s %12s\n", label, "round", "program",
              "figure (s)", "frames", "audio (s)", "quiet (s)");
  std::vector<Sample> probe, peer;
  // Round 0 warms the caches (libraries, the server's client slots).
  for (int round = 0; round <= runs; ++round) {
    const std::optional<Sample> p = probeRun(probeArguments);
    if (!p) {
      std::fprintf(stderr, "quorvel-probe gave no figure\n");
      return false;
    }
    std::printf("%-6d %-12s %12.3f %14.4f %14.3f %12.3f\n", round, "probe",
                p->seconds, p->frames, p->audioSeconds, p->quietWaitSeconds);
    const std::optional<Sample> j = jackDelayRun(loop);
    if (!j) {
      std::fprintf(stderr, "jack_delay gave no figure\n");
      return false;
    }
    std::printf("%-6d %-12s %12.3f %14.3f\n", round, "jack_delay", j->seconds,
                j->frames);
    std::fflush(stdout);
    if (round == 0) continue;
    probe.push_back(*p);
    peer.push_back(*j);
  }

  std::vector<double> ratio;
  for (int r = 0; r < runs; ++r)
    ratio.push_back(probe[r].seconds / peer[r].seconds);
  std::printf("\n%-44s %9s %9s %9s\n", "per round", "min", "median", "max");
  printSpread("launch to figure: quorvel-probe (s)",
              field(probe, &Sample::seconds), " %9.3f");
  printSpread("launch to figure: jack_delay (s)", field(peer, &Sample::seconds),
              " %9.3f");
  printSpread("ratio probe / jack_delay", ratio, " %8.2fx");
  printSpread("probe: launch to device started (s)",
              field(probe, &Sample::startedSeconds), " %9.3f");
  printSpread("probe: start to figure (s)", field(probe, &Sample::audioSeconds),
              " %9.3f");
  printSpread("probe: of that, waiting for a quiet loop (s)",
              field(probe, &Sample::quietWaitSeconds), " %9.3f");
  // The figure may come before the device has stopped.
  std::vector<double> stopping;
  int printedFirst = 0;
  for (const Sample &p : probe) {
    if (p.stoppedSeconds < 0)
      ++printedFirst;
    else
      stopping.push_back(p.seconds - p.stoppedSeconds);
  }
  if (!stopping.empty())
    printSpread("probe: device stopped to figure printed (s)", stopping,
                " %9.3f");
  std::printf("probe: figure printed before the device stopped: %d of %d\n",
              printedFirst, runs);

  const Spread figures = spread(field(probe, &Sample::frames));
  const Spread peers = spread(field(peer, &Sample::frames));
  std::printf("\nprobe figures %.4f/%.4f/%.4f frames: spread %.4f frame\n",
              figures.min, figures.median, figures.max,
              figures.max - figures.min);
  std::printf("jack_delay first figures %.3f/%.3f/%.3f frames\n", peers.min,
              peers.median, peers.max);
  std::printf("probe median - jack_delay median: %+.4f frame\n\n",
              figures.median - peers.median);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  int runs = kDefaultRuns;
  for (int i = 1; i + 1 < argc; i += 2)
    if (std::string(argv[i]) == "--runs")
      runs = std::max(1, std::atoi(argv[i + 1]));

  JackServerProcess server({.rate = kRate, .period = kPeriod});
  if (!server.ready()) {
    std::fprintf(stderr, "no jackd could be started\n");
    return 1;
  }
  JackLoopClient clean(
      "bench-loop", {.delayFrames = kLoopDelay, .physical = true, .spans = {}});
  // White noise at -50 dBFS RMS on what comes back.
  JackLoopClient noisy("bench-noisy-loop", {.delayFrames = kLoopDelay,
                                            .noiseRms = std::pow(10.0, -2.5),
                                            .physical = true,
                                            .spans = {}});
  if (!clean.activate() || !noisy.activate()) {
    std::fprintf(stderr, "the loop clients did not start\n");
    return 1;
  }

  // The server's device comes first; the loops' ports are its channels.
  const QJsonObject device =
      firstListedDevice(QProcessEnvironment::systemEnvironment());

  std::printf(
      "jackd -d dummy (%s), %d Hz, %d frames; loops of %zu frames (%zu round "
      "trip); %d runs each\n\n",
      server.name().c_str(), kRate, kPeriod, kLoopDelay, kLoopDelay + kPeriod,
      runs);
  return benchLoop("clean loop", clean, device, runs) &&
                 benchLoop("loop with noise at -50 dBFS", noisy, device, runs)
             ? 0
             : 1;
}
