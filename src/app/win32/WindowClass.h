// The window class every top-level window of the program registers: the
// arrow cursor and the button-face background the form's design asks for.
#pragma once

#include <windows.h>

namespace quorvel::win32 {

// Registers `name` for `procedure`; a class already registered stays as
// it is. The icons are optional.
void registerWindowClass(HINSTANCE instance, const wchar_t *name,
                         WNDPROC procedure, HICON icon = nullptr,
                         HICON smallIcon = nullptr);

}  // namespace quorvel::win32
