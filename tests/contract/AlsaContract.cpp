// The contract on the ALSA driver, on the rig's PCM: alsa-lib's jack plug-in
// over a jackd of the test's own.
#include "AlsaDeviceFixture.h"
#include "DriverContract.h"

namespace quorvel::bassasio::contract {
namespace {

class AlsaRigUnderContract final : public DriverRig {
 public:
  AlsaRigUnderContract() {
    if (rig_.ready()) device_ = quorvel::testing::alsaDevice("rig_hw");
  }
  ~AlsaRigUnderContract() override { device_.reset(); }
  Driver *driver() override { return device_.get(); }
  // The server dies under the running PCM: a loss, noticed by the period
  // thread.
  Provoked provoke() override {
    rig_.dropLoop();
    rig_.server().kill();
    return Provoked::loss;
  }

 private:
  quorvel::testing::AlsaRig rig_;
  std::unique_ptr<alsa::AlsaDevice> device_;
};

INSTANTIATE_TEST_SUITE_P(
    Alsa, DriverContract,
    ::testing::Values(RigFactory{
        "Alsa", [] { return std::make_unique<AlsaRigUnderContract>(); }}),
    rigName);

}  // namespace
}  // namespace quorvel::bassasio::contract
