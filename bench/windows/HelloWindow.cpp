// The baseline: a plain Win32 window of the same build, with nothing in it.
#include <windows.h>

namespace {

// Destroying the window ends the program: PostQuitMessage queues WM_QUIT, which stops the loop in
// WinMain. WM_CLOSE needs no case here, as DefWindowProcW answers it by destroying the window.
LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = L"QuorvelBenchHello";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(
      0, L"QuorvelBenchHello", L"Hello", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
      CW_USEDEFAULT, 770, 572, nullptr, nullptr, instance, nullptr);
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  MSG message{};
  // GetMessageW returns 0 for WM_QUIT but -1 on an error, so the test is for > 0: -1 would pass as
  // true.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
