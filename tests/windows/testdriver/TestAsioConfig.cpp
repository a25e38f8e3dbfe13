/*
 * Turns a line of key=value items into changes to a `Config`. Items are applied from left to right
 * over what the configuration already holds, so keys not mentioned keep their values and a
 * repeated key takes the last one.
 */
#include "TestAsioConfig.h"

#include <cstdlib>
#include <sstream>

namespace quorvel::testasio {

bool applyConfig(Config &c, const std::string &text) {
  // '&' separates items as ';' does: a build's test lists cannot carry a
  // ';' through.
  std::string items_text = text;
  // Every '&' is replaced, so no value, not even the `initfail` message, can contain either
  // separator.
  for (char &c : items_text)
    if (c == '&') c = ';';
  std::stringstream items(items_text);
  std::string item;
  while (std::getline(items, item, ';')) {
    if (item.empty()) continue;
    // Only the first '=' splits, so a value may hold further ones. An item without any is all key
    // with an empty value, which reads as 0: "timeinfo" alone turns the option off.
    const std::size_t equals = item.find('=');
    const std::string key = item.substr(0, equals);
    const std::string value =
        equals == std::string::npos ? "" : item.substr(equals + 1);
    const long number = std::strtol(value.c_str(), nullptr, 10);
    if (key == "inputs")
      c.inputs = int(number);
    else if (key == "outputs")
      c.outputs = int(number);
    else if (key == "min")
      c.minimum = number;
    else if (key == "max")
      c.maximum = number;
    else if (key == "preferred")
      c.preferred = number;
    else if (key == "granularity")
      c.granularity = number;
    else if (key == "rate")
      c.rate = std::strtod(value.c_str(), nullptr);
    else if (key == "inlat")
      c.inputLatency = number;
    else if (key == "outlat")
      c.outputLatency = number;
    else if (key == "delay")
      c.delay = number;
    else if (key == "timeinfo")
      c.timeInfo = number != 0;
    else if (key == "outputready")
      c.outputReady = number != 0;
    else if (key == "pattern")
      c.pattern = number != 0;
    else if (key == "initfail")
      c.initFailure = value;
    else if (key == "initfailsfrom")
      c.initFailsFrom = int(number);
    else if (key == "initdelay")
      c.initDelay = number;
    else if (key == "settle")
      c.settleMs = number;
    else if (key == "resetafter")
      c.resetAfterMs = number;
    else if (key == "resetpreferred")
      c.resetPreferred = number;
    else if (key == "followsbuffers")
      c.followsBuffers = number != 0;
    else if (key == "unloadfault")
      c.faultAtUnload = number != 0;
    else if (key == "modalpanel")
      c.modalPanel = number != 0;
    else if (key == "types") {
      // The list replaces the earlier one and does not add to it; its first number is for channel
      // 0. "types=" leaves it empty, and the driver then uses its default type for every channel.
      c.types.clear();
      std::stringstream list(value);
      std::string type;
      while (std::getline(list, type, ','))
        c.types.push_back(std::strtol(type.c_str(), nullptr, 10));
    } else {
      // Items before the unknown key have already been applied and stay applied; those after it
      // are not read.
      return false;
    }
  }
  return true;
}

}  // namespace quorvel::testasio
