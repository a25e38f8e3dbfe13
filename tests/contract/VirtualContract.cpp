// The contract on the virtual device, paced by its own clock in real time.
#include "DriverContract.h"
#include "VirtualDevice.h"

namespace quorvel::bassasio::contract {
namespace {

class VirtualRig final : public DriverRig {
 public:
  Driver *driver() override { return &device_; }
  // Skipped cycles are xruns, posted from the cycle thread.
  Provoked provoke() override {
    return device_.applySetting("test-skip-cycle-every", "2") ==
                   SettingApplied::now
               ? Provoked::xruns
               : Provoked::nothing;
  }

 private:
  VirtualDevice device_{VirtualPacing::realTime};
};

INSTANTIATE_TEST_SUITE_P(Virtual, DriverContract,
                         ::testing::Values(RigFactory{
                             "Virtual",
                             [] { return std::make_unique<VirtualRig>(); }}),
                         rigName);

}  // namespace
}  // namespace quorvel::bassasio::contract
