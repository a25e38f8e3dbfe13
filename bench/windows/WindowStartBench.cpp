// Quorvel.exe's start-up against the plain window of HelloWindow.cpp: the
// time from CreateProcess until the program's first visible top-level
// window exists, taken in turns so both see the same load, and Quorvel's
// median over the baseline's.
//
// usage: quorvel_bench_windows_start QUORVEL.EXE HELLO.EXE [ROUNDS]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Search {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK findShown(HWND window, LPARAM parameter) {
  auto *search = reinterpret_cast<Search *>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
  search->found = window;
  return FALSE;
}

// Milliseconds until `exe` shows a window, or a negative figure if it did
// not within 30 s; the program is closed again before returning.
double timeToWindow(const std::wstring &exe) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring commandLine = L"\"" + exe + L"\"";
  const auto start = std::chrono::steady_clock::now();
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      0, nullptr, nullptr, &startup, &process))
    return -1;
  Search search{process.dwProcessId, nullptr};
  double ms = -1;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    EnumWindows(findShown, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
      ms = std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now() - start)
               .count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  if (search.found) PostMessageW(search.found, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0)
    TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ms;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::wstring wide(const char *text) {
  return std::wstring(text, text + strlen(text));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s QUORVEL.EXE HELLO.EXE [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::wstring quorvel = wide(argv[1]), hello = wide(argv[2]);
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
  // One of each first: the disk cache and Wine's own start-up warmed.
  if (timeToWindow(hello) < 0 || timeToWindow(quorvel) < 0) {
    std::fprintf(stderr, "a program showed no window\n");
    return 1;
  }
  std::vector<double> quorvelMs, helloMs;
  for (int round = 0; round < rounds; ++round) {
    helloMs.push_back(timeToWindow(hello));
    quorvelMs.push_back(timeToWindow(quorvel));
  }
  const double q = median(quorvelMs), h = median(helloMs);
  std::printf("launch to window shown, median of %d (ms):\n", rounds);
  std::printf("  hello-world window  %8.1f  (min %.1f, max %.1f)\n", h,
              *std::min_element(helloMs.begin(), helloMs.end()),
              *std::max_element(helloMs.begin(), helloMs.end()));
  std::printf("  Quorvel.exe         %8.1f  (min %.1f, max %.1f)\n", q,
              *std::min_element(quorvelMs.begin(), quorvelMs.end()),
              *std::max_element(quorvelMs.begin(), quorvelMs.end()));
  std::printf("  ratio Quorvel / hello: %.2fx\n", q / h);
  std::printf("benchmark done\n");
  return 0;
}
