// The contract on the JACK driver, on a dummy-backend jackd of the test's
// own.
#include <jack/jack.h>

#include "DriverContract.h"
#include "JackDriver.h"
#include "JackServerProcess.h"
#include "JackTestClients.h"

namespace quorvel::bassasio::contract {
namespace {

class JackRig final : public DriverRig {
 public:
  JackRig() {
    if (!server_.ready()) return;
    DriverList devices = discoverJackDevices();
    if (devices.size() == 1) device_ = std::move(devices.front());
  }
  ~JackRig() override {
    device_.reset();
    observer_.reset();
    quorvel::testing::letNotificationsSettle();
  }
  Driver *driver() override { return device_.get(); }
  // Another client changes the server's buffer size: a reset, posted from
  // libjack's notification thread.
  Provoked provoke() override {
    observer_ = std::make_unique<quorvel::testing::TestClient>("contract");
    if (!observer_->handle()) return Provoked::nothing;
    const jack_nframes_t now = jack_get_buffer_size(observer_->handle());
    if (jack_set_buffer_size(observer_->handle(), now / 2) != 0)
      return Provoked::nothing;
    return Provoked::reset;
  }

 private:
  quorvel::testing::JackServerProcess server_;
  std::unique_ptr<quorvel::testing::TestClient> observer_;
  std::unique_ptr<Driver> device_;
};

INSTANTIATE_TEST_SUITE_P(Jack, DriverContract,
                         ::testing::Values(RigFactory{
                             "Jack",
                             [] { return std::make_unique<JackRig>(); }}),
                         rigName);

}  // namespace
}  // namespace quorvel::bassasio::contract
