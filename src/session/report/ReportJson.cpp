/*
 * Builds the JSON object naming the device and both channels, each channel with its number and the
 * name looked up on its own side.
 */
#include "ReportJson.h"

namespace quorvel::probe {

Json measuredPathJson(const DeviceFacts &device, int output, int input) {
  return {
      {"device",
       {{"index", device.summary.index},
        {"name", device.summary.name},
        {"driver", device.summary.driver}}},
      {"output",
       {{"channel", output}, {"name", nameOf(device.outputs, output)}}},
      {"input", {{"channel", input}, {"name", nameOf(device.inputs, input)}}}};
}

}  // namespace quorvel::probe
