/*
 * Collects the text that processes send through the Windows debug output channel, stored with the
 * sender's process id. A background thread copies each message out of shared memory into a list,
 * and of() filters that list under the same mutex.
 */
#include "DebugOutput.h"

#include <cstring>

namespace wingui {

namespace {
// The buffer: the sender's process id, then its zero-terminated text.
constexpr DWORD kBufferSize = 4096;
}  // namespace

DebugOutput::DebugOutput() {
  bufferReady_ = CreateEventW(nullptr, FALSE, TRUE, L"DBWIN_BUFFER_READY");
  dataReady_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
  mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                0, kBufferSize, L"DBWIN_BUFFER");
  if (bufferReady_ && dataReady_ && mapping_)
    view_ = MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, kBufferSize);
  // Without a view there is nothing to read, so no thread starts and of() returns empty lists.
  if (view_) thread_ = std::thread([this] { loop(); });
}

DebugOutput::~DebugOutput() {
  stopping_ = true;
  // The loop notices `stopping_` within about 50 ms; it must end before the view and handles it
  // uses are released.
  if (thread_.joinable()) thread_.join();
  if (view_) UnmapViewOfFile(view_);
  for (HANDLE handle : {mapping_, dataReady_, bufferReady_})
    if (handle) CloseHandle(handle);
}

void DebugOutput::loop() {
  while (!stopping_) {
    if (WaitForSingleObject(dataReady_, 50) != WAIT_OBJECT_0) continue;
    const auto *bytes = static_cast<const char *>(view_);
    DWORD processId = 0;
    std::memcpy(&processId, bytes, sizeof processId);
    const char *text = bytes + sizeof processId;
    // The length is capped at 4096 - 4 = 4092 bytes, so text lacking a terminator can't be read
    // past the mapping.
    const std::string line(text, strnlen(text, kBufferSize - sizeof processId));
    {
      std::lock_guard lock(mutex_);
      received_.emplace_back(processId, line);
    }
    // Signalled only after the copy, since the next sender may then overwrite the buffer.
    SetEvent(bufferReady_);
  }
}

std::vector<std::string> DebugOutput::of(DWORD processId) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> lines;
  for (const auto &[sender, line] : received_)
    if (sender == processId) lines.push_back(line);
  return lines;
}

}  // namespace wingui
