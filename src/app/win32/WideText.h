// The presenter's UTF-8 text and Windows' UTF-16, both ways.
#pragma once

#include <string>

namespace quorvel::win32 {

std::wstring widen(const std::string &utf8);
std::string narrow(const std::wstring &utf16);

}  // namespace quorvel::win32
