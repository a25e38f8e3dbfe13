// What the fuzzers expect of the libraries. A broken expectation aborts, so
// libFuzzer keeps the input and the replay test fails.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace quorvel::fuzz {

[[noreturn]] inline void expectationFailed(const char *what, const char *file,
                                           int line) {
  std::fprintf(stderr, "%s:%d: expected %s\n", file, line, what);
  std::abort();
}

}  // namespace quorvel::fuzz

#define FUZZ_EXPECT(condition) \
  ((condition)                 \
       ? void(0)               \
       : ::quorvel::fuzz::expectationFailed(#condition, __FILE__, __LINE__))
