// The user's number settings, as Windows keeps them.
#pragma once

#include <string>

namespace quorvel::win32 {

// The decimal separator of the user's locale ("." or ","), UTF-8.
std::string userDecimalPoint();

}  // namespace quorvel::win32
