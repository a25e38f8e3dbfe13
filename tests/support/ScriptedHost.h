// A test fixture that puts scripted devices behind the ASIO host and
// releases them afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BassASIO.h"
#include "ScriptedDevices.h"

namespace quorvel::bassasio::testing {

class ScriptedHost : public ::testing::Test {
 protected:
  // Makes the host list one device per script, in order.
  void useDevices(std::vector<std::shared_ptr<DriverScript>> scripts) {
    drivers_.assign(scripts.size(), nullptr);
    installScriptedDevices(std::move(scripts), [this](size_t i, auto &driver) {
      drivers_[i] = &driver;
    });
  }
  std::shared_ptr<DriverScript> useOneDevice() {
    auto script = std::make_shared<DriverScript>();
    useDevices({script});
    return script;
  }
  // Valid once the host has listed the devices.
  ScriptedDriver &driver(size_t index = 0) { return *drivers_.at(index); }

  void TearDown() override { setDriverDiscovery(nullptr); }

 private:
  std::vector<ScriptedDriver *> drivers_;
};

}  // namespace quorvel::bassasio::testing
