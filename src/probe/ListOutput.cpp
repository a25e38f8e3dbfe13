#include "ListOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorvel::probe {

namespace {

QJsonArray channelsJson(const QStringList &names) {
  QJsonArray channels;
  for (qsizetype c = 0; c < names.size(); ++c)
    channels.append(QJsonObject{{"channel", int(c)}, {"name", names[c]}});
  return channels;
}

QJsonArray sizesJson(const std::vector<int> &sizes) {
  QJsonArray array;
  for (int frames : sizes) array.append(frames);
  return array;
}

void appendChannels(QString &text, const char *what, const QStringList &names) {
  text += QString("    %1 (%2):\n").arg(what).arg(names.size());
  for (qsizetype c = 0; c < names.size(); ++c)
    text += QString("      %1  %2\n").arg(c, 3).arg(names[c]);
}

}  // namespace

QByteArray listText(const std::vector<DeviceFacts> &devices) {
  QString text;
  for (const DeviceFacts &d : devices) {
    text += QString("%1  %2 (%3)\n")
                .arg(d.summary.index)
                .arg(d.summary.name, d.summary.driver);
    if (!d.opened) {
      text += QString("    could not be opened: %1\n").arg(d.error);
      continue;
    }
    text += QString("    %1 Hz; buffer %2\n")
                .arg(d.sampleRate, 0, 'f', 0)
                .arg(d.buffers.describe());
    text += QString(
                "    reported latency at %1 frames: input %2, output %3 "
                "frames\n")
                .arg(d.buffers.preferred)
                .arg(d.inputLatency)
                .arg(d.outputLatency);
    appendChannels(text, "inputs", d.inputs);
    appendChannels(text, "outputs", d.outputs);
  }
  return text.toUtf8();
}

QByteArray listJson(const std::vector<DeviceFacts> &devices) {
  QJsonArray array;
  for (const DeviceFacts &d : devices) {
    QJsonObject device{{"index", d.summary.index},
                       {"name", d.summary.name},
                       {"driver", d.summary.driver},
                       {"opened", d.opened}};
    if (!d.opened) {
      device["error"] = d.error;
      array.append(device);
      continue;
    }
    device["sampleRate"] = d.sampleRate;
    device["buffer"] =
        QJsonObject{{"minimum", d.buffers.minimum},
                    {"maximum", d.buffers.maximum},
                    {"preferred", d.buffers.preferred},
                    {"granularity", d.buffers.granularity},
                    {"sweep", sizesJson(d.buffers.sweepSizes())}};
    device["reportedLatency"] =
        QJsonObject{{"bufferFrames", d.buffers.preferred},
                    {"input", d.inputLatency},
                    {"output", d.outputLatency}};
    device["inputs"] = channelsJson(d.inputs);
    device["outputs"] = channelsJson(d.outputs);
    array.append(device);
  }
  return QJsonDocument(QJsonObject{{"devices", array}}).toJson();
}

}  // namespace quorvel::probe
