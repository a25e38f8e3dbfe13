#include "UserLocale.h"

#include <windows.h>

#include "WideText.h"

namespace quorvel::win32 {

std::string userDecimalPoint() {
  wchar_t separator[8] = {};
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator,
                      int(std::size(separator))) <= 1)
    return ".";
  return narrow(separator);
}

}  // namespace quorvel::win32
