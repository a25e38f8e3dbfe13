/*
 * Writes results through stdio, flushing after each piece, and remembers the errno of the first
 * failure. outputFailure() flushes once more and turns that number into a message.
 */
#include "StandardOutput.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorvel::probe {

namespace {

int firstError = 0;  // errno of the first failed write, 0 while none failed

void noteFailure() {
  // Callers clear errno before each stdio call, so 0 here means the call gave no cause. EIO is
  // stored instead, because 0 in firstError means that nothing failed.
  if (firstError == 0) firstError = errno != 0 ? errno : EIO;
}

}  // namespace

bool standardOutputOpen() {
#ifdef _WIN32
  return true;
#else
  return fcntl(STDOUT_FILENO, F_GETFD) != -1;
#endif
}

void writeOut(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
    noteFailure();
  errno = 0;
  if (std::fflush(stdout) != 0) noteFailure();
}

std::optional<std::string> outputFailure() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) noteFailure();
  if (firstError == 0) return std::nullopt;
  return std::string("the results could not be written to standard output: ") +
         std::strerror(firstError);
}

}  // namespace quorvel::probe
