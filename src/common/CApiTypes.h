// The integer types of the project's C APIs (BASS.h, BassASIO.h): Windows'
// own where windows.h declares them alike, the same widths elsewhere.
#pragma once

#include <stdint.h>

#ifdef _WIN32
typedef unsigned long DWORD;
typedef int BOOL;
#else
typedef uint32_t DWORD;
typedef int32_t BOOL;
#endif
