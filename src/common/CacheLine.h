// The size that keeps data written by different threads on different cache
// lines. Fixed rather than std::hardware_destructive_interference_size, whose
// value may differ between the compilers that build the libraries.
#pragma once

#include <cstddef>

inline constexpr std::size_t kCacheLineBytes = 64;
