#include "LatencyOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "NumberText.h"

namespace quorvel::probe {

namespace {

QString channelLabel(const QStringList &names, int channel) {
  return channel < names.size()
             ? QString("%1 \"%2\"").arg(channel).arg(names[channel])
             : QString::number(channel);
}

QString header(const LatencyReport &r) {
  return QString("%1 (%2): output %3 -> input %4\n")
      .arg(r.device.summary.name, r.device.summary.driver,
           channelLabel(r.device.outputs, r.output),
           channelLabel(r.device.inputs, r.input));
}

QString statusName(const LatencyRun &run) {
  return measure::toString(run.result.status);
}

QJsonObject statisticsJson(const Statistics &s) {
  return {{"count", s.count},
          {"mean", s.mean},
          {"minimum", s.minimum},
          {"maximum", s.maximum},
          {"deviation", s.deviation}};
}

QJsonObject runJson(const LatencyRun &run) {
  const measure::RoundTripResult &r = run.result;
  QJsonObject json{
      {"status", statusName(run)}, {"polarity", polarityName(r.polarity)},
      {"residual", r.residual},    {"fineLevel", r.fineLevel},
      {"inputPeak", r.inputPeak},  {"seconds", run.secondsToResult}};
  if (run.hasFigure()) {
    json["measured"] = QJsonObject{{"frames", r.frames}, {"ms", r.ms}};
    json["extra"] =
        QJsonObject{{"frames", run.extraFrames}, {"ms", run.extraMs}};
  } else {
    json["failure"] = run.failure;
  }
  if (r.crossCheck.done)
    json["crossCheck"] =
        QJsonObject{{"frames", qint64(r.crossCheck.delayFrames)},
                    {"polarity", polarityName(r.crossCheck.polarity)},
                    {"confidence", r.crossCheck.confidence}};
  return json;
}

QString msOf(double frames, double rate) {
  return rate > 0 ? fixed(frames * 1000.0 / rate, 3) : QString("?");
}

}  // namespace

const char *polarityName(measure::Polarity polarity) {
  switch (polarity) {
    case measure::Polarity::upright:
      return "upright";
    case measure::Polarity::inverted:
      return "inverted";
    default:
      return "unknown";
  }
}

QByteArray latencyText(const LatencyReport &r) {
  QString text = header(r);
  text += QString("%1  %2  %3  %4  %5\n")
              .arg("buffer", 6)
              .arg("reported (in + out)", -30)
              .arg("measured", -30)
              .arg("extra", -30)
              .arg("polarity / status");
  for (const BufferMeasurement &b : r.buffers) {
    const QString reported =
        b.started ? QString("%1 (%2 + %3) %4 ms")
                        .arg(b.reportedTotal())
                        .arg(b.reportedInput)
                        .arg(b.reportedOutput)
                        .arg(msOf(b.reportedTotal(), b.sampleRate))
                  : QString("-");
    for (std::size_t i = 0; i < b.runs.size(); ++i) {
      const LatencyRun &run = b.runs[i];
      QString measured = "-", extra = "-",
              verdict = QString("%1").arg(statusName(run));
      if (run.hasFigure()) {
        measured = QString("%1 fr %2 ms")
                       .arg(fixed(run.result.frames, 3))
                       .arg(fixed(run.result.ms, 3));
        extra = QString("%1 fr %2 ms")
                    .arg(signedFixed(run.extraFrames, 3))
                    .arg(signedFixed(run.extraMs, 3));
        verdict = QString("%1, %2").arg(polarityName(run.result.polarity),
                                        statusName(run));
      } else if (!run.failure.isEmpty()) {
        verdict = run.failure;
      }
      text += QString("%1  %2  %3  %4  %5\n")
                  .arg(i == 0 ? QString::number(b.requestedFrames) : "", 6)
                  .arg(i == 0 ? reported : "", -30)
                  .arg(measured, -30)
                  .arg(extra, -30)
                  .arg(verdict);
    }
    if (b.runs.size() > 1 && b.measured.count > 0)
      text += QString(
                  "%1  %2 of %3 runs: mean %4, min %5, max %6, sd %7 "
                  "frames\n")
                  .arg("", 6)
                  .arg(b.measured.count)
                  .arg(b.runs.size())
                  .arg(fixed(b.measured.mean, 3))
                  .arg(fixed(b.measured.minimum, 3))
                  .arg(fixed(b.measured.maximum, 3))
                  .arg(fixed(b.measured.deviation, 4));
  }
  return text.toUtf8();
}

QByteArray latencyJson(const LatencyReport &r) {
  QJsonArray buffers;
  for (const BufferMeasurement &b : r.buffers) {
    QJsonArray runs;
    for (const LatencyRun &run : b.runs) runs.append(runJson(run));
    QJsonObject buffer{{"bufferFrames", b.requestedFrames},
                       {"started", b.started},
                       {"runs", runs},
                       {"measured", statisticsJson(b.measured)},
                       {"extra", statisticsJson(b.extra)}};
    if (b.started) {
      buffer["cycleFrames"] = b.frames;
      buffer["sampleRate"] = b.sampleRate;
      buffer["reported"] =
          QJsonObject{{"input", b.reportedInput},
                      {"output", b.reportedOutput},
                      {"frames", b.reportedTotal()},
                      {"ms", b.reportedTotal() * 1000.0 / b.sampleRate}};
    }
    buffers.append(buffer);
  }
  const QJsonObject json{
      {"device", QJsonObject{{"index", r.device.summary.index},
                             {"name", r.device.summary.name},
                             {"driver", r.device.summary.driver}}},
      {"output", QJsonObject{{"channel", r.output},
                             {"name", r.device.outputs.value(r.output)}}},
      {"input", QJsonObject{{"channel", r.input},
                            {"name", r.device.inputs.value(r.input)}}},
      {"buffers", buffers},
      {"seconds", r.seconds},
      {"exitStatus", int(r.verdict.status)},
      {"reason", r.verdict.reason}};
  return QJsonDocument(json).toJson();
}

QByteArray latencyCsv(const LatencyReport &r) {
  QString text =
      "buffer,run,sample_rate,reported_input,reported_output,reported_total,"
      "measured_frames,measured_ms,extra_frames,extra_ms,polarity,status,"
      "residual,fine_level,input_peak,seconds,failure\n";
  const auto number = [](double value) {
    return QString::number(value, 'g', 12);
  };
  for (const BufferMeasurement &b : r.buffers) {
    for (std::size_t i = 0; i < b.runs.size(); ++i) {
      const LatencyRun &run = b.runs[i];
      const bool figure = run.hasFigure();
      QString failure = run.failure;
      failure.replace('"', "\"\"");
      text += QStringList{QString::number(b.requestedFrames),
                          QString::number(i + 1),
                          number(b.sampleRate),
                          QString::number(b.reportedInput),
                          QString::number(b.reportedOutput),
                          QString::number(b.reportedTotal()),
                          figure ? number(run.result.frames) : "",
                          figure ? number(run.result.ms) : "",
                          figure ? number(run.extraFrames) : "",
                          figure ? number(run.extraMs) : "",
                          polarityName(run.result.polarity),
                          statusName(run),
                          number(run.result.residual),
                          number(run.result.fineLevel),
                          number(run.result.inputPeak),
                          number(run.secondsToResult),
                          failure.isEmpty() ? "" : "\"" + failure + "\""}
                  .join(',') +
              "\n";
    }
  }
  return text.toUtf8();
}

}  // namespace quorvel::probe
