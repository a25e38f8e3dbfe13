#include "WindowClass.h"

namespace quorvel::win32 {

void registerWindowClass(HINSTANCE instance, const wchar_t *name,
                         WNDPROC procedure, HICON icon, HICON smallIcon) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = name;
  windowClass.hIcon = icon;
  windowClass.hIconSm = smallIcon;
  RegisterClassExW(&windowClass);
}

}  // namespace quorvel::win32
