#include "Progress.h"

#include <unistd.h>

#include <cstdio>

namespace quorvel::probe {

ProgressLine::ProgressLine() : terminal_(isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() {
  if (shown_) std::fputs("\r\033[K", stderr);
}

void ProgressLine::show(const QString &text) {
  if (!terminal_) return;
  std::fprintf(stderr, "\r\033[K%s", qPrintable(text));
  std::fflush(stderr);
  shown_ = true;
}

}  // namespace quorvel::probe
