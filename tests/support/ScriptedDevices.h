// The one way tests put scripted devices behind the host: the host lists
// one ScriptedDriver per script, in order, each time it lists devices.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "DriverRegistry.h"
#include "ScriptedDriver.h"

namespace quorvel::bassasio::testing {

using Scripts = std::vector<std::shared_ptr<DriverScript>>;

// `listed` (optional) hears of each driver as the host lists it.
inline void installScriptedDevices(
    Scripts scripts,
    std::function<void(size_t, ScriptedDriver &)> listed = {}) {
  setDriverDiscovery(
      [scripts = std::move(scripts), listed = std::move(listed)] {
        DriverList drivers;
        for (size_t i = 0; i < scripts.size(); ++i) {
          auto driver = std::make_unique<ScriptedDriver>(scripts[i]);
          if (listed) listed(i, *driver);
          drivers.push_back(std::move(driver));
        }
        return drivers;
      });
}

}  // namespace quorvel::bassasio::testing
