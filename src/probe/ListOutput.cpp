/*
 * Renders the facts gathered about each device as indented text or as one JSON object. Both
 * functions walk the devices in the order given and build the whole result in memory before
 * returning it. A device that could not be opened contributes its summary and its error and
 * nothing more, because the loop moves on before the rate, sizes, latencies and channels are read.
 */
#include "ListOutput.h"

#include "JsonText.h"
#include "Text.h"

namespace quorvel::probe {

namespace {

// A channel's number is its position in `names`, so sorting or filtering that list would renumber
// the channels: the third name becomes channel 2.
Json channelsJson(const std::vector<std::string> &names) {
  Json channels = Json::array();
  for (std::size_t c = 0; c < names.size(); ++c)
    channels.push_back({{"channel", int(c)}, {"name", names[c]}});
  return channels;
}

void appendChannels(std::string &text, const char *what,
                    const std::vector<std::string> &names) {
  text += "    " + std::string(what) + " (" +
          number(static_cast<long long>(names.size())) + "):\n";
  for (std::size_t c = 0; c < names.size(); ++c)
    text += "      " + padded(number(static_cast<long long>(c)), 3) + "  " +
            names[c] + "\n";
}

}  // namespace

std::string listText(const std::vector<DeviceFacts> &devices) {
  std::string text;
  for (const DeviceFacts &d : devices) {
    text += number(d.summary.index) + "  " + d.summary.name + " (" +
            d.summary.driver + ")\n";
    if (!d.opened) {
      text += "    could not be opened: " + d.error + "\n";
      continue;
    }
    text += "    " + fixedDecimals(d.sampleRate, 0) + " Hz; buffer " +
            d.buffers.describe() + "\n";
    // front() and back() are undefined on an empty list, hence the guard. They read as a range
    // when the sizes rise: 64, 128, 256 gives "64 to 256 frames (3 sizes)".
    if (!d.serverSizes.empty())
      text += "    --sweep sets the server to " +
              number(d.serverSizes.front()) + " to " +
              number(d.serverSizes.back()) + " frames (" +
              number(static_cast<long long>(d.serverSizes.size())) +
              " sizes) and back\n";
    text += "    reported latency at " + number(d.buffers.preferred) +
            " frames: input " + number(d.inputLatency) + ", output " +
            number(d.outputLatency) + " frames\n";
    appendChannels(text, "inputs", d.inputs);
    appendChannels(text, "outputs", d.outputs);
  }
  return text;
}

std::string listJson(const std::vector<DeviceFacts> &devices) {
  Json array = Json::array();
  for (const DeviceFacts &d : devices) {
    Json device{{"index", d.summary.index},
                {"name", d.summary.name},
                {"driver", d.summary.driver},
                {"opened", d.opened}};
    // `opened` is written either way and tells a reader which keys follow: `error`, or the rate,
    // buffer, latency and channel keys.
    if (!d.opened) {
      device["error"] = d.error;
      array.push_back(device);
      continue;
    }
    device["sampleRate"] = d.sampleRate;
    device["buffer"] = {{"minimum", d.buffers.minimum},
                        {"maximum", d.buffers.maximum},
                        {"preferred", d.buffers.preferred},
                        {"granularity", d.buffers.granularity},
                        {"sweep", d.sweepSizes()}};
    device["reportedLatency"] = {{"bufferFrames", d.buffers.preferred},
                                 {"input", d.inputLatency},
                                 {"output", d.outputLatency}};
    device["inputs"] = channelsJson(d.inputs);
    device["outputs"] = channelsJson(d.outputs);
    array.push_back(device);
  }
  return jsonText({{"devices", array}});
}

}  // namespace quorvel::probe
