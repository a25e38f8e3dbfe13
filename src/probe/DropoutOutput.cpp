#include "DropoutOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "NumberText.h"

namespace quorvel::probe {

namespace {

double secondsAt(const DropoutReport &r, std::uint64_t frame) {
  return r.sampleRate > 0 ? double(frame) / r.sampleRate : 0.0;
}

double toneHz(const DropoutReport &r) {
  return r.tonePeriodFrames > 0 ? r.sampleRate / r.tonePeriodFrames : 0.0;
}

}  // namespace

QByteArray dropoutText(const DropoutReport &r) {
  QString text = QString("%1 (%2): output %3 \"%4\" -> input %5 \"%6\"\n")
                     .arg(r.device.summary.name, r.device.summary.driver)
                     .arg(r.output)
                     .arg(r.device.outputs.value(r.output))
                     .arg(r.input)
                     .arg(r.device.inputs.value(r.input));
  if (!r.started) return text.toUtf8();
  text += QString(
              "buffer %1 frames at %2 Hz, reported round trip %3 (%4 + "
              "%5) frames\n")
              .arg(r.frames)
              .arg(r.sampleRate, 0, 'f', 0)
              .arg(r.reportedInput + r.reportedOutput)
              .arg(r.reportedInput)
              .arg(r.reportedOutput);
  text += QString(
              "tone %1 Hz (%2 frames a cycle), listened %3 s, input "
              "peak %4 dBFS%5\n")
              .arg(fixed(toneHz(r), 3))
              .arg(r.tonePeriodFrames)
              .arg(fixed(secondsAt(r, r.framesAnalysed), 3))
              .arg(dbfs(r.peak))
              .arg(r.locked ? "" : ", no tone came back");
  text += QString("driver xruns: %1\n").arg(r.xruns);
  text += QString("dropouts: %1\n").arg(r.dropouts());
  if (!r.events.empty())
    text += QString("  %1  %2  %3  %4  %5\n")
                .arg("kind", -11)
                .arg("input frame", 12)
                .arg("seconds", 10)
                .arg("frames", 7)
                .arg("measure");
  for (const measure::DropoutEvent &e : r.events)
    text += QString("  %1  %2  %3  %4  %5\n")
                .arg(measure::toString(e.kind), -11)
                .arg(e.frame, 12)
                .arg(fixed(secondsAt(r, e.frame), 4), 10)
                .arg(e.frames, 7)
                .arg(fixed(e.measure, 3));
  if (r.eventsNotKept > 0)
    text += QString("  and %1 more, not kept\n").arg(r.eventsNotKept);
  return text.toUtf8();
}

QByteArray dropoutJson(const DropoutReport &r) {
  QJsonArray events;
  for (const measure::DropoutEvent &e : r.events)
    events.append(QJsonObject{{"kind", measure::toString(e.kind)},
                              {"frame", qint64(e.frame)},
                              {"seconds", secondsAt(r, e.frame)},
                              {"frames", qint64(e.frames)},
                              {"measure", e.measure}});
  QJsonObject json{
      {"device", QJsonObject{{"index", r.device.summary.index},
                             {"name", r.device.summary.name},
                             {"driver", r.device.summary.driver}}},
      {"output", QJsonObject{{"channel", r.output},
                             {"name", r.device.outputs.value(r.output)}}},
      {"input", QJsonObject{{"channel", r.input},
                            {"name", r.device.inputs.value(r.input)}}},
      {"started", r.started},
      {"secondsAsked", r.secondsAsked},
      {"exitStatus", int(r.verdict.status)},
      {"reason", r.verdict.reason}};
  if (r.started) {
    json["bufferFrames"] = r.frames;
    json["sampleRate"] = r.sampleRate;
    json["reported"] =
        QJsonObject{{"input", r.reportedInput}, {"output", r.reportedOutput}};
    json["tone"] = QJsonObject{{"periodFrames", qint64(r.tonePeriodFrames)},
                               {"hz", toneHz(r)}};
    json["framesAnalysed"] = qint64(r.framesAnalysed);
    json["secondsAnalysed"] = secondsAt(r, r.framesAnalysed);
    json["locked"] = r.locked;
    json["inputPeak"] = double(r.peak);
    json["xruns"] = qint64(r.xruns);
    json["dropouts"] = qint64(r.dropouts());
    json["events"] = events;
    json["eventsNotKept"] = qint64(r.eventsNotKept);
  }
  return QJsonDocument(json).toJson();
}

QByteArray dropoutCsv(const DropoutReport &r) {
  QString text = "kind,frame,seconds,frames,measure\n";
  for (const measure::DropoutEvent &e : r.events)
    text += QStringList{measure::toString(e.kind), QString::number(e.frame),
                        QString::number(secondsAt(r, e.frame), 'g', 12),
                        QString::number(e.frames),
                        QString::number(e.measure, 'g', 12)}
                .join(',') +
            "\n";
  return text.toUtf8();
}

}  // namespace quorvel::probe
