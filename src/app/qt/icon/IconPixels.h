// The icon's renderings as premultiplied ARGB pixels (one 32-bit word a
// pixel, rows top to bottom), generated at build time from the package's
// SVG.
#pragma once

struct IconPixels {
  int size;  // width and height
  const unsigned int *argb;
};

extern const IconPixels kIconPixels[];
extern const int kIconPixelsCount;
