#include "Dpi.h"

namespace quorvel::win32 {

int dpiOf(HWND window) {
  // Windows 10's call, looked up so the program still starts on older ones.
  using GetDpiForWindowProc = UINT(WINAPI *)(HWND);
  static const auto getDpiForWindow =
      reinterpret_cast<GetDpiForWindowProc>(reinterpret_cast<void *>(
          GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpiForWindow && window) {
    const UINT dpi = getDpiForWindow(window);
    if (dpi > 0) return int(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

}  // namespace quorvel::win32
