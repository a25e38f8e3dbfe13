/*
 * Prints a JSON document by walking it recursively and appending to one string, which jsonText
 * starts and ends with a newline. Strings are escaped on the way, and floating-point values are
 * written as whole numbers where that is exact, otherwise in the shortest form that reads back the
 * same. Layout is fixed here rather than left to the library's own dump, so a change to spacing or
 * number form changes every document printed through it.
 */
#include "JsonText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quorvel::probe {

namespace {

// Whole numbers this large and smaller are exact in a double.
constexpr double kLargestExactWhole = 9007199254740992.0;

void appendEscaped(std::string &out, const std::string &text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    // Unsigned, because a byte of 0x80 or more may be negative as a char and would then pass for a
    // control character below. Such bytes are copied unchanged, so the text has to be UTF-8
    // already.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void appendDouble(std::string &out, double value) {
  // JSON has no spelling for NaN or infinity.
  if (!std::isfinite(value)) {
    out += "null";
  } else if (value == std::trunc(value) &&
             std::fabs(value) <= kLargestExactWhole) {
    // The size limit also keeps the cast within long long: 3.0 prints as "3", while 1e300, whole
    // too, goes to shortestNumber.
    out += std::to_string(static_cast<long long>(value));
  } else {
    out += shortestNumber(value);
  }
}

// Appends `value` where the line stands: the caller has already written the indent or key before
// it. `indent` is the depth of the line it starts on, so the closing bracket lines up with that
// line and the members sit one level deeper.
void appendValue(std::string &out, const Json &value, int indent) {
  const std::string inner(std::size_t(4 * (indent + 1)), ' ');
  switch (value.type()) {
    case Json::value_t::object: {
      out += "{\n";
      std::size_t i = 0;
      for (auto it = value.begin(); it != value.end(); ++it, ++i) {
        out += inner;
        appendEscaped(out, it.key());
        out += ": ";
        appendValue(out, it.value(), indent + 1);
        out += i + 1 < value.size() ? ",\n" : "\n";
      }
      out += std::string(std::size_t(4 * indent), ' ') + "}";
      break;
    }
    case Json::value_t::array: {
      out += "[\n";
      for (std::size_t i = 0; i < value.size(); ++i) {
        out += inner;
        appendValue(out, value[i], indent + 1);
        out += i + 1 < value.size() ? ",\n" : "\n";
      }
      out += std::string(std::size_t(4 * indent), ' ') + "]";
      break;
    }
    case Json::value_t::string:
      appendEscaped(out, value.get_ref<const std::string &>());
      break;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer:
      out += std::to_string(value.get<long long>());
      break;
    case Json::value_t::number_unsigned:
      out += std::to_string(value.get<unsigned long long>());
      break;
    case Json::value_t::number_float:
      appendDouble(out, value.get<double>());
      break;
    // Null itself, and the library's kinds that have no JSON text, such as binary.
    default:
      out += "null";
  }
}

}  // namespace

// `value` must be finite, as the code below relies on finding an exponent; appendDouble keeps the
// others away. to_chars without a precision gives the fewest digits that read back exactly, and
// both forms are built from those digits.
std::string shortestNumber(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                 std::chars_format::scientific)
                       .ptr;
  // d[.ddd]e±x: the digits and the decimal exponent.
  const std::string scientific(buffer, end);
  const std::size_t e = scientific.find('e');
  const bool negative = scientific[0] == '-';
  std::string digits;
  for (std::size_t i = negative ? 1 : 0; i < e; ++i)
    if (scientific[i] != '.') digits += scientific[i];
  const int exponent = std::atoi(scientific.c_str() + e + 1);

  std::string sci = digits.substr(0, 1);
  if (digits.size() > 1) sci += "." + digits.substr(1);
  const int magnitude = exponent < 0 ? -exponent : exponent;
  sci += exponent < 0 ? "e-" : "e+";
  if (magnitude < 10) sci += '0';
  sci += std::to_string(magnitude);

  std::string plain;
  const int point = exponent + 1;  // digits before the decimal point
  // With digits "25", exponent -4 makes point -3 and gives "0.00025"; exponent 3 makes point 4 and
  // gives "2500"; exponent 0 makes point 1 and gives "2.5".
  if (point <= 0) {
    plain = "0." + std::string(std::size_t(-point), '0') + digits;
  } else if (std::size_t(point) >= digits.size()) {
    plain = digits + std::string(std::size_t(point) - digits.size(), '0');
  } else {
    plain = digits.substr(0, std::size_t(point)) + "." +
            digits.substr(std::size_t(point));
  }
  // The sign is left out of the comparison, as it would lengthen both alike. 0.001 ties with
  // "1e-03" and stays plain, while 0.0001 is longer than "1e-04" and gives way to it.
  const std::string &shorter = sci.size() < plain.size() ? sci : plain;
  return negative ? "-" + shorter : shorter;
}

std::string jsonText(const Json &document) {
  std::string out;
  appendValue(out, document, 0);
  out += '\n';
  return out;
}

}  // namespace quorvel::probe
