/*
 * Lets a test steer the test ASIO driver from its own process and record what the host captures.
 * The constructor loads the DLL from its registered path, looks up two exports and sends a full
 * set of defaults followed by the test's settings; command and inits go through those exports.
 * testDriverIndex finds the driver by name in the host's list. Capture::callback fills a
 * fixed-size buffer and publishes the frame count, which tests poll.
 */
#include "TestAsioFixture.h"

#include <cstring>

namespace asio_test {

namespace {

// Where regsvr32 put it.
std::string registeredPath() {
  char path[MAX_PATH] = {};
  LONG size = sizeof path;
  RegQueryValueA(HKEY_CLASSES_ROOT,
                 "CLSID\\{6A3C2F51-9B7E-4C1D-8E2A-5F0D3B7C9A14}"
                 "\\InprocServer32",
                 path, &size);
  return path;
}

}  // namespace

TestAsioDriver::TestAsioDriver(const std::string &config) {
  module_ = LoadLibraryA(registeredPath().c_str());
  if (!module_) return;
  // Through void *: FARPROC's own type says nothing of the arguments.
  command_ = reinterpret_cast<int (*)(const char *)>(reinterpret_cast<void *>(
      GetProcAddress(module_, "quorvelTestAsioCommand")));
  inits_ = reinterpret_cast<int (*)()>(reinterpret_cast<void *>(
      GetProcAddress(module_, "quorvelTestAsioInits")));
  // Every setting afresh, then the test's own.
  command(
      "config:inputs=2;outputs=2;types=;min=32;max=1024;preferred=128;"
      "granularity=-1;rate=48000;inlat=-1;outlat=-1;delay=0;timeinfo=1;"
      "outputready=1;pattern=0;initfail=;initdelay=0;" +
      config);
}

int TestAsioDriver::command(const std::string &text) const {
  // -2 means that the export was not found, so the driver never saw the command.
  return command_ ? command_(text.c_str()) : -2;
}

int TestAsioDriver::inits() const { return inits_ ? inits_() : -1; }

int testDriverIndex() {
  BASS_ASIO_DEVICEINFO info{};
  for (DWORD i = 0; BASS_ASIO_GetDeviceInfo(i, &info); ++i)
    if (info.name && std::strcmp(info.name, "Quorvel Test ASIO") == 0)
      return int(i);
  return -1;
}

DWORD Capture::callback(BOOL input, DWORD, void *buffer, DWORD length,
                        void *user) {
  auto &capture = *static_cast<Capture *>(user);
  if (!input) return 0;
  const std::size_t count = length / sizeof(float);
  const std::size_t at = capture.frames.load(std::memory_order_relaxed);
  const std::size_t room =
      at < capture.samples.size() ? capture.samples.size() - at : 0;
  const std::size_t taken = count < room ? count : room;
  std::memcpy(capture.samples.data() + at, buffer, taken * sizeof(float));
  // Stored with release after the copy, so a thread that sees the new count through an acquiring
  // load also sees the samples.
  capture.frames.store(at + taken, std::memory_order_release);
  return length;
}

}  // namespace asio_test
