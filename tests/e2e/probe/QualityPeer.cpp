/*
 * Flattens two JSON analyses of one recording into maps with matching keys, so that figures can be
 * compared by name. One map comes from the probe's own report, the other from a Python script run
 * as a child process on that report and the recording. A value that is not a number in the JSON
 * leaves no entry in its map.
 */
#include "QualityPeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>
#include <cmath>

namespace probe_test {

namespace {

void put(Figures &figures, const std::string &name, const QJsonValue &value) {
  if (value.isDouble()) figures[name] = value.toDouble();
}

// The frequency is cut to whole hertz, so 997.6 from loop 0 gives "xt0@997".
std::string crosstalkName(int from, double hz) {
  return "xt" + std::to_string(from) + "@" + std::to_string(int(hz));
}

}  // namespace

Figures probeFigures(const QJsonObject &r) {
  Figures f;
  put(f, "gain", r["configuration"]["loopGainDb"]);
  put(f, "thd", r["thd"]["db"]);
  for (const QJsonValue &h : r["thd"]["harmonics"].toArray())
    put(f, "h" + std::to_string(h["order"].toInt()), h["db"]);
  put(f, "thdn", r["thdn"]["db"]);
  put(f, "noise", r["noise"]["dbfs"]);
  put(f, "noiseA", r["noise"]["dbfsA"]);
  put(f, "dr", r["dynamicRange"]["dbA"]);
  put(f, "deviation", r["response"]["deviationDb"]);
  // Ten significant digits keep fractions apart: 31.5 becomes "r31.5", 5000.0 becomes "r5000".
  for (const QJsonValue &p : r["response"]["points"].toArray())
    put(f, "r" + QString::number(p["hz"].toDouble(), 'g', 10).toStdString(),
        p["db"]);
  put(f, "smpte", r["imd"]["smpte"]["db"]);
  put(f, "ccif", r["imd"]["ccif"]["db"]);
  const QJsonArray loops = r["configuration"]["loops"].toArray();
  for (const QJsonValue &c : r["crosstalk"].toArray()) {
    // The report gives a device output, the key a loop index: with loops on outputs 2 and 3,
    // fromOutput 3 becomes 1.
    const int from =
        c["fromOutput"].toInt() == loops[0]["output"].toInt() ? 0 : 1;
    put(f, crosstalkName(from, c["hz"].toDouble()), c["db"]);
  }
  return f;
}

Figures peerFigures(const QByteArray &report, const QString &recording,
                    std::string *error) {
  QTemporaryFile reportFile;
  if (!reportFile.open() || reportFile.write(report) != report.size()) {
    *error = "cannot keep the report for the peer";
    return {};
  }
  // The peer opens the file by name, so buffered bytes must reach it first.
  reportFile.flush();
  QProcess peer;
  peer.start(QUORVEL_DEBIAN_PYTHON,
             {QUORVEL_QUALITY_PEER, reportFile.fileName(), recording});
  // Also true when the peer never started or ran past 60 seconds; its error text may then be
  // empty.
  if (!peer.waitForFinished(60000) || peer.exitCode() != 0) {
    *error = "the peer failed: " + peer.readAllStandardError().toStdString();
    return {};
  }
  const QJsonObject p =
      QJsonDocument::fromJson(peer.readAllStandardOutput()).object();
  Figures f;
  put(f, "gain", p["loopGainDb"]);
  put(f, "thd", p["thd"]);
  const QJsonArray harmonics = p["harmonics"].toArray();
  // Order comes from position, starting at the second harmonic; a null entry is skipped without
  // shifting later ones.
  for (int i = 0; i < harmonics.size(); ++i)
    put(f, "h" + std::to_string(i + 2), harmonics[i]);
  put(f, "thdn", p["thdn"]);
  put(f, "noise", p["noise"]["dbfs"]);
  put(f, "noiseA", p["noise"]["dbfsA"]);
  put(f, "dr", p["dynamicRange"]);
  put(f, "deviation", p["response"]["deviationDb"]);
  for (const QJsonValue &point : p["response"]["points"].toArray())
    put(f, "r" + QString::number(point["hz"].toDouble(), 'g', 10).toStdString(),
        point["db"]);
  put(f, "smpte", p["smpte"]);
  put(f, "ccif", p["ccif"]);
  for (const QJsonValue &c : p["crosstalk"].toArray())
    put(f, crosstalkName(c["from"].toInt(), c["hz"].toDouble()), c["db"]);
  return f;
}

}  // namespace probe_test
