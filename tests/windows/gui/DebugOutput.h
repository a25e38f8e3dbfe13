// What programs on this desktop send to a debugger (OutputDebugString),
// caught as a debug monitor does, through the shared DBWIN buffer: the
// lines a window logs after it is gone from the screen.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wingui {

class DebugOutput {
 public:
  DebugOutput();
  ~DebugOutput();
  DebugOutput(const DebugOutput &) = delete;
  DebugOutput &operator=(const DebugOutput &) = delete;

  bool listening() const { return view_ != nullptr; }
  // Every string process `processId` sent so far, in order.
  std::vector<std::string> of(DWORD processId) const;

 private:
  void loop();

  HANDLE bufferReady_ = nullptr, dataReady_ = nullptr, mapping_ = nullptr;
  void *view_ = nullptr;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::pair<DWORD, std::string>> received_;
  std::thread thread_;
};

}  // namespace wingui
