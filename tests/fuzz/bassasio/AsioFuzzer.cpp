// The ASIO host's C API driven by call sequences read from the input, on
// the virtual device and on scripted drivers whose answers the input also
// chooses (AsioSession).
#include <cstddef>
#include <cstdint>

#include "AsioSession.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  quorvel::fuzz::FuzzInput input(data, size);
  quorvel::fuzz::AsioSession(input).run();
  return 0;
}
