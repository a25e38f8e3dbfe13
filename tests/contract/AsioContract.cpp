// The contract on an installed ASIO driver: the project's own test driver,
// registered in the test's Wine prefix, paced by its own thread.
#include <windows.h>

#include "AsioDevice.h"
#include "AsioRegistry.h"
#include "DriverContract.h"

namespace quorvel::bassasio::contract {
namespace {

class AsioRig final : public DriverRig {
 public:
  AsioRig() {
    for (asio::InstalledDriver &installed : asio::installedAsioDrivers())
      if (installed.name == "Quorvel Test ASIO")
        device_ = std::make_unique<asio::AsioDevice>(installed);
  }
  Driver *driver() override { return device_.get(); }
  // A reset request, from the test's thread as from a driver's own.
  Provoked provoke() override {
    using Command = int (*)(const char *);
    HMODULE module = GetModuleHandleA("QuorvelTestAsio.dll");
    const auto command =
        module ? reinterpret_cast<Command>(reinterpret_cast<void *>(
                     GetProcAddress(module, "quorvelTestAsioCommand")))
               : nullptr;
    return command && command("reset") == 1 ? Provoked::reset
                                            : Provoked::nothing;
  }

 private:
  std::unique_ptr<asio::AsioDevice> device_;
};

INSTANTIATE_TEST_SUITE_P(Asio, DriverContract,
                         ::testing::Values(RigFactory{
                             "Asio",
                             [] { return std::make_unique<AsioRig>(); }}),
                         rigName);

}  // namespace
}  // namespace quorvel::bassasio::contract
