/*
 * Turns fuzz bytes into the devices that the host discovers. Installing draws the descriptions
 * first, then registers a discovery closure that builds one driver per description and notes a raw
 * pointer to it, through which cycles are run later. The closure captures the FuzzedDevices object
 * itself, so that object must stay alive and in place until it is uninstalled.
 */
#include "FuzzedDevices.h"

#include <limits>

#include "DriverRegistry.h"

namespace quorvel::fuzz {
namespace {

using quorvel::bassasio::BufferSizes;
using quorvel::bassasio::Setting;
using quorvel::bassasio::SettingApplied;
using quorvel::bassasio::testing::DriverScript;

int pickFrames(FuzzInput &in) {
  static const int kFrames[] = {-1,
                                0,
                                1,
                                3,
                                64,
                                100,
                                256,
                                2048,
                                65536,
                                65537,
                                std::numeric_limits<int>::max()};
  // One draw in four takes any 32-bit value and the rest come from the table. Exhausted input
  // draws 0 twice and so gives 0, not the table's first entry.
  return in.below(4) == 0 ? int(in.u32()) : in.pick(kFrames);
}

BufferSizes pickSizes(FuzzInput &in) {
  static const BufferSizes kUsual[] = {
      {64, 2048, 256, -1}, {32, 32, 32, 0}, {16, 1024, 48, 16}, {1, 8, 8, 1}};
  if (in.flag()) return in.pick(kUsual);
  // The last field ranges from -1 to 257: the draw gives -1 to 2, and a clear flag adds up to 255
  // more.
  return {pickFrames(in), pickFrames(in), pickFrames(in),
          int(in.below(4)) - 1 + (in.flag() ? 0 : int(in.byte()))};
}

std::vector<std::string> pickChannels(FuzzInput &in, const char *prefix) {
  std::vector<std::string> names(in.below(13));
  // Generated names count from 1, so index 2 with the prefix "In " becomes "In 3".
  for (std::size_t i = 0; i < names.size(); ++i)
    names[i] = in.flag() ? prefix + std::to_string(i + 1) : in.text(40);
  return names;
}

std::string pickText(FuzzInput &in, std::size_t maxLength) {
  static const char *const kWords[] = {"buffer", "period", "device", "",
                                       "rate"};
  return in.flag() ? in.pick(kWords) : in.text(maxLength);
}

Setting pickSetting(FuzzInput &in) {
  Setting setting;
  setting.id = pickText(in, 40);
  setting.label = pickText(in, 80);
  setting.kind = Setting::Kind(in.below(4));
  setting.value = pickText(in, 300);
  for (std::uint32_t n = in.below(4); n > 0; --n)
    setting.choices.push_back(pickText(in, 40));
  // Dividing by 8 gives exact fractions of either sign. The two limits are drawn independently, so
  // the minimum may lie above the maximum.
  setting.minimum = double(std::int32_t(in.u32())) / 8;
  setting.maximum = double(std::int32_t(in.u32())) / 8;
  setting.step = double(in.u16()) / 16;
  return setting;
}

std::shared_ptr<DriverScript> pickScript(FuzzInput &in) {
  auto script = std::make_shared<DriverScript>();
  script->name = in.flag() ? "Scripted" : in.text(40);
  // Fails for one draw in eight. Exhausted input draws 0, so a script cut off here neither opens
  // nor starts.
  script->opens = in.below(8) != 0;
  script->starts = in.below(8) != 0;
  script->inputs = pickChannels(in, "In ");
  script->outputs = pickChannels(in, "Out ");
  static const double kRates[] = {48000.0, 44100.0, 0.0, -1.0, 1e12};
  script->rate = in.pick(kRates);
  script->sizes = pickSizes(in);
  // The cast makes half the range negative: 0xFFFF becomes -1.
  script->inputLatency = int(std::int16_t(in.u16()));
  script->outputLatency = int(std::int16_t(in.u16()));
  for (std::uint32_t n = in.below(4); n > 0; --n)
    script->settings.push_back(pickSetting(in));
  script->applies = SettingApplied(in.below(3));
  script->freeRunning = in.flag();
  return script;
}

}  // namespace

void FuzzedDevice::runCycles(int count) {
  // There is no driver until the host has run the discovery.
  if (!driver) return;
  if (!scripted()) {
    // The cast relies on the discovery closure, which builds a virtual device exactly when there
    // is no script.
    static_cast<quorvel::bassasio::VirtualDevice *>(driver)->runCycles(count);
    return;
  }
  auto *scriptedDriver =
      static_cast<quorvel::bassasio::testing::ScriptedDriver *>(driver);
  // The running state is read again before each cycle, so a stop during one cycle prevents the
  // next.
  for (int i = 0; i < count && script->running; ++i) scriptedDriver->runCycle();
}

void FuzzedDevices::install(FuzzInput &in) {
  // Exhausted input yields a single virtual device with free-running pacing.
  devices_.assign(1 + in.below(4), {});
  for (FuzzedDevice &device : devices_) {
    if (in.flag()) {
      device.script = pickScript(in);
    } else {
      device.pacing = in.flag() ? quorvel::bassasio::VirtualPacing::manual
                                : quorvel::bassasio::VirtualPacing::freeRunning;
    }
  }
  quorvel::bassasio::setDriverDiscovery([this] {
    quorvel::bassasio::DriverList list;
    for (FuzzedDevice &device : devices_) {
      list.push_back(
          device.scripted()
              ? std::make_unique<quorvel::bassasio::testing::ScriptedDriver>(
                    device.script)
              : quorvel::bassasio::makeVirtualDevice(device.pacing));
      // The list owns the driver. The pointer survives returning the list, because moving a
      // unique_ptr leaves its object in place. Another discovery overwrites it with the new
      // driver.
      device.driver = list.back().get();
    }
    return list;
  });
}

void FuzzedDevices::uninstall() {
  // The closure reads the devices, so it is withdrawn before they are cleared.
  quorvel::bassasio::setDriverDiscovery(nullptr);
  devices_.clear();
}

}  // namespace quorvel::fuzz
