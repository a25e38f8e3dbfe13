// The design's colours as Windows reads them (0x00BBGGRR).
#pragma once

#include <windows.h>

namespace quorvel::win32 {

inline constexpr COLORREF kSilver = RGB(0xC0, 0xC0, 0xC0);
inline constexpr COLORREF kLime = RGB(0x00, 0xFF, 0x00);
inline constexpr COLORREF kRed = RGB(0xFF, 0x00, 0x00);
inline constexpr COLORREF kYellow = RGB(0xFF, 0xFF, 0x00);
inline constexpr COLORREF kAqua = RGB(0x00, 0xFF, 0xFF);
inline constexpr COLORREF kBlack = RGB(0x00, 0x00, 0x00);

}  // namespace quorvel::win32
