// Figures as the window shows them: plain ASCII digits, the user's decimal
// separator, no group separators, rounded half away from zero on the exact
// binary value, no minus sign on a value that rounds to zero.
#pragma once

#include <string>

namespace quorvel::window {

class Figures {
 public:
  explicit Figures(std::string decimalPoint = ".");

  // `decimals` places; infinities and NaN read "INF", "-INF" and "NAN".
  std::string fixed(double value, int decimals) const;
  // "+12.370", "-0.500", "0.000".
  std::string signedFixed(double value, int decimals) const;
  // A latency as shown: three places and " ms".
  std::string milliseconds(double ms) const;
  // A level as shown: one place and " dB"; an infinite level "INF dB".
  std::string decibels(float db) const;
  // A whole number in decimal, with its minus sign if negative.
  static std::string count(long long value);

 private:
  std::string decimalPoint_;
};

}  // namespace quorvel::window
