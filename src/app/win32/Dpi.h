// The monitor's pixels per inch, by which every design pixel is scaled.
#pragma once

#include <windows.h>

namespace quorvel::win32 {

// The window's monitor's DPI (the system's where Windows predates
// per-monitor DPI).
int dpiOf(HWND window);
inline int scaled(int designPixels, int dpi) {
  return MulDiv(designPixels, dpi, 96);
}

}  // namespace quorvel::win32
