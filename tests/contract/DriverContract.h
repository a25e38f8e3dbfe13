// The tests of Driver.h's contract, written once for every driver. Each
// driver adds a factory of rigs in a file of its own (its CMake line names
// it) and instantiates the suite with it:
//   INSTANTIATE_TEST_SUITE_P(Jack, DriverContract,
//                            ::testing::Values(RigFactory{...}), rigName);
// A rig is the driver, made closed, with whatever it needs to run (a
// server, PCMs) kept alive beside it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "Driver.h"

namespace quorvel::bassasio::contract {

// What a rig can make its device report, from the thread that notices it.
enum class Provoked { nothing, xruns, reset, loss };

class DriverRig {
 public:
  virtual ~DriverRig() = default;
  // The driver, closed; null where the rig's environment did not come up.
  virtual Driver *driver() = 0;
  // Makes the started device report something (an xrun, a reset, a loss)
  // and says what; nothing where the rig cannot.
  virtual Provoked provoke() { return Provoked::nothing; }
};

struct RigFactory {
  std::string name;  // [A-Za-z0-9]: part of the test names
  std::function<std::unique_ptr<DriverRig>()> make;
};

inline std::ostream &operator<<(std::ostream &out, const RigFactory &f) {
  return out << f.name;
}

inline std::string rigName(const ::testing::TestParamInfo<RigFactory> &info) {
  return info.param.name;
}

class DriverContract : public ::testing::TestWithParam<RigFactory> {
 protected:
  void SetUp() override;
  void TearDown() override;
  // open() and close() as the host calls them: close() only when open.
  bool open();
  void close();

  std::unique_ptr<DriverRig> rig_;
  Driver *driver_ = nullptr;
  bool open_ = false;
};

}  // namespace quorvel::bassasio::contract
