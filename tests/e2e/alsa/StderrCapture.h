// Everything this process writes to stderr while one is alive.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace quorvel::testing {

// Redirects the stderr descriptor itself into a temporary file, so writes that bypass stdio are
// caught too, until text() or the destructor puts the saved one back.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    file_ = std::tmpfile();
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture() {
    restore();
    if (file_ != nullptr) std::fclose(file_);
  }
  StderrCapture(const StderrCapture &) = delete;
  StderrCapture &operator=(const StderrCapture &) = delete;
  // Ends the capture; a later call reads the same text again.
  std::string text() {
    restore();
    std::string captured;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) captured += char(c);
    return captured;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    // Text still buffered must reach the file before the descriptor is switched back.
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
  std::FILE *file_ = nullptr;
};

}  // namespace quorvel::testing
