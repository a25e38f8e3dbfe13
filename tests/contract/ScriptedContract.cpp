// The contract on the scripted test driver, its cycles run back to back on
// a thread of its own.
#include <thread>

#include "DriverContract.h"
#include "ScriptedDriver.h"

namespace quorvel::bassasio::contract {
namespace {

class ScriptedRig final : public DriverRig {
 public:
  ScriptedRig() : script_(std::make_shared<testing::DriverScript>()) {
    script_->freeRunning = true;
    script_->inputs = {"In 1", "In 2", "In 3"};
    script_->outputs = {"Out 1", "Out 2", "Out 3"};
    driver_ = std::make_unique<testing::ScriptedDriver>(script_);
  }
  Driver *driver() override { return driver_.get(); }
  // A reset noticed as a device's own notifier would notice it: on a thread
  // that is neither the caller's nor the cycles'.
  Provoked provoke() override {
    DriverEvents *events = script_->events;
    if (events == nullptr) return Provoked::nothing;
    std::thread notifier([events] { events->resetNeeded("device reset"); });
    notifier.join();
    return Provoked::reset;
  }

 private:
  std::shared_ptr<testing::DriverScript> script_;
  std::unique_ptr<testing::ScriptedDriver> driver_;
};

INSTANTIATE_TEST_SUITE_P(Scripted, DriverContract,
                         ::testing::Values(RigFactory{
                             "Scripted",
                             [] { return std::make_unique<ScriptedRig>(); }}),
                         rigName);

}  // namespace
}  // namespace quorvel::bassasio::contract
