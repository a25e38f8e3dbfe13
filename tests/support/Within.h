// Waits for something another thread does, with a deadline: for the tests
// of threads that report in their own time.
#pragma once

#include <chrono>
#include <thread>

namespace quorvel::testing {

// True as soon as `condition` holds; false if it did not within `limit`.
template <typename Condition>
bool within(std::chrono::milliseconds limit, Condition condition) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace quorvel::testing
