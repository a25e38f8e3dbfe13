#include "Library.h"

namespace quorvel::bass {
namespace {
#ifdef _WIN32
// mingw's std::mutex (over winpthreads) has no constant initialiser; a
// namespace-scope object is still reached without a guard, made before
// main() runs.
Library theLibrary;
#else
constinit Library theLibrary;
#endif
}  // namespace

Library& library() noexcept QUORVEL_NONBLOCKING { return theLibrary; }

}  // namespace quorvel::bass
