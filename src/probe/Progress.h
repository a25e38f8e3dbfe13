// A progress line for sweeps, on stderr only when it is a terminal, so that
// scripts see nothing but the one-line reason there.
#pragma once

#include <string>

namespace quorvel::probe {

class ProgressLine {
 public:
  ProgressLine();
  ~ProgressLine() { clear(); }
  void show(const std::string &text);
  // Before anything else is printed.
  void clear();

 private:
  bool terminal_;
  bool shown_ = false;
};

}  // namespace quorvel::probe
