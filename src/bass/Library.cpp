#include "Library.h"

namespace quorvel::bass {
namespace {
constinit Library theLibrary;
}

Library& library() noexcept QUORVEL_NONBLOCKING { return theLibrary; }

}  // namespace quorvel::bass
