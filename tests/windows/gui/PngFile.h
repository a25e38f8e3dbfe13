// A 24-bit RGB image as a PNG file, uncompressed (stored deflate blocks):
// screenshots for people to look at, written with no library.
#pragma once

#include <string>
#include <vector>

namespace wingui {

bool writePng(const std::wstring &path, int width, int height,
              const std::vector<unsigned char> &rgb);

}  // namespace wingui
