/*
 * Replaces a file's content and reports success only once write, flush and close have all
 * succeeded.
 */
#include "WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorvel::probe {

bool writeWholeFile(const std::string &path, const std::string &bytes,
                    std::string *reason) {
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *reason = std::strerror(errno);
    return false;
  }
  errno = 0;
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
      std::fflush(file) == 0;
  // Saved before fclose, which may change errno; if a failed write left it at 0, EIO stands in.
  const int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  *reason = std::strerror(written ? errno : error != 0 ? error : EIO);
  return false;
}

}  // namespace quorvel::probe
