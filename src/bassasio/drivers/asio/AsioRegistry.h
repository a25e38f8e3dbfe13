// The ASIO drivers installed on the machine, as Windows lists them: a key
// per driver under HKLM\SOFTWARE\ASIO, named as the user knows it, with the
// driver's class id in "CLSID" and a "Description".
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace quorvel::bassasio::asio {

struct InstalledDriver {
  std::string name;  // the key's name
  std::string description;
  CLSID classId{};
};

// Those whose class id reads; the order Windows enumerates them in.
std::vector<InstalledDriver> installedAsioDrivers();

// The names of drivers registered for 32-bit programs only (the 32-bit
// view of the registry, WOW6432Node, and not the 64-bit one): a 64-bit
// host cannot load their DLLs, but the user should hear they are there.
std::vector<std::string> asioDriversFor32BitOnly();

}  // namespace quorvel::bassasio::asio
