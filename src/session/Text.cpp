/*
 * Makes text for output: names from a driver become valid UTF-8, and numbers become strings
 * rounded and padded for tables. On Windows a name goes from the ANSI code page through UTF-16;
 * elsewhere its bytes are taken as UTF-8 and checked sequence by sequence, with a replacement
 * character for what does not decode. The functions share no state, so they can be called in any
 * order.
 */
#include "Text.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quorvel::probe {

namespace {

#ifndef _WIN32
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at `s`, or 0.
std::size_t validSequence(const unsigned char *s, std::size_t left) {
  const unsigned char c = s[0];
  std::size_t length = 0;
  char32_t code = 0, lowest = 0;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF)
    length = 2, code = c & 0x1F, lowest = 0x80;
  else if (c >= 0xE0 && c <= 0xEF)
    length = 3, code = c & 0x0F, lowest = 0x800;
  else if (c >= 0xF0 && c <= 0xF4)
    length = 4, code = c & 0x07, lowest = 0x10000;
  else
    return 0;
  // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
  // is refused rather than read past it.
  if (left < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (s[i] & 0x3F);
  }
  // Refuses a character spelled with more bytes than it needs, such as E0 80 80, which decodes to
  // 0 where three bytes start at 0x800, as well as surrogates and codes past the end of Unicode.
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

std::string validUtf8(const char *text, std::size_t size) {
  std::string out;
  out.reserve(size);
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  for (std::size_t i = 0; i < size;) {
    const std::size_t length = validSequence(bytes + i, size - i);
    if (length == 0) {
      out += kReplacement;
      // Skips one byte only, so that a good character after a broken sequence is kept: E2 82 41
      // gives two replacements and then "A".
      ++i;
    } else {
      out.append(text + i, length);
      i += length;
    }
  }
  return out;
}
#endif

// A tie at `decimals` places: the value is (k + 1/2) / 10^decimals exactly.
// With value = m * 2^e (m odd), 2 * 10^d * value = m * 5^d * 2^(e + 1 + d)
// is an odd whole number only where e + 1 + d == 0.
bool isExactTie(double value, int decimals) {
  // Zero has no set bit, so the loop that shifts out trailing zeros would never end on it;
  // infinities and NaN have no whole mantissa to cast.
  if (value == 0 || !std::isfinite(value)) return false;
  int exponent = 0;
  double mantissa = std::frexp(std::fabs(value), &exponent);
  // Whole mantissa, then its trailing zeros moved into the exponent.
  auto m = static_cast<unsigned long long>(std::ldexp(mantissa, 53));
  exponent -= 53;
  while ((m & 1) == 0) {
    m >>= 1;
    ++exponent;
  }
  // 0.125 is 1 * 2^-3, so at two decimals -3 + 1 + 2 is 0 and it is a tie; at one decimal the sum
  // is -1 and it is not.
  return exponent + 1 + decimals == 0;
}

}  // namespace

std::string localText(const char *text, std::size_t size) {
#ifdef _WIN32
  // MultiByteToWideChar takes a length of 0 as an error, so an empty name returns before it. Each
  // conversion below is called twice, first to learn the length and then to fill the buffer.
  if (size == 0) return {};
  const int wide = MultiByteToWideChar(CP_ACP, 0, text, int(size), nullptr, 0);
  std::wstring buffer(std::size_t(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, int(size), buffer.data(), wide);
  const int utf8 = WideCharToMultiByte(CP_UTF8, 0, buffer.data(), wide, nullptr,
                                       0, nullptr, nullptr);
  std::string out(std::size_t(utf8), '\0');
  WideCharToMultiByte(CP_UTF8, 0, buffer.data(), wide, out.data(), utf8,
                      nullptr, nullptr);
  return out;
#else
  return validUtf8(text, size);
#endif
}

std::string localText(const char *text) {
  return text ? localText(text, std::strlen(text)) : std::string();
}

// Text already as long as the field is returned whole, never cut. "ab" at width 5 gets three
// spaces before it, at -5 three after it.
std::string padded(std::string_view text, int width) {
  const std::size_t wanted = std::size_t(width < 0 ? -width : width);
  if (text.size() >= wanted) return std::string(text);
  const std::string fill(wanted - text.size(), ' ');
  return width < 0 ? std::string(text) + fill : fill + std::string(text);
}

std::string number(long long value) { return std::to_string(value); }

std::string generalNumber(double value, int significant) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*g", significant, value);
  return buffer;
}

std::string fixedDecimals(double value, int decimals) {
  // printf commonly rounds an exact tie to the even digit, 0.125 to "0.12". Moving the value one
  // step away from zero first makes it "0.13"; values that are not ties are left as they are.
  if (isExactTie(value, decimals))
    value = std::nextafter(value,
                           value < 0 ? -std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::infinity());
  // The first call only counts the characters, since a large value can have hundreds of digits.
  // The extra byte holds snprintf's terminator and is cut off again afterwards.
  const int size = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  std::string text(std::size_t(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
  text.resize(std::size_t(size));
  return text;
}

std::string joined(const std::vector<std::string> &parts, char separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += separator;
    text += parts[i];
  }
  return text;
}

}  // namespace quorvel::probe
