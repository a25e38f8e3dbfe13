// A file written whole, with the system's reason when it cannot be: a
// full disk says so at the write or the flush, not later.
#pragma once

#include <string>

namespace quorvel::probe {

// False, with the reason (as strerror says it), when `path` cannot be
// written with `bytes`.
bool writeWholeFile(const std::string &path, const std::string &bytes,
                    std::string *reason);

}  // namespace quorvel::probe
