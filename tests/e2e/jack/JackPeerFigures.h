// The figures JACK's own measuring tools give for a test's loop client.
#pragma once

#include <optional>

#include "JackLoopClient.h"

namespace quorvel::testing {

// jack_iodelay's steady figure (frames) for the loop through `loop`, its
// ports wired to the loop's; null if it never printed one.
std::optional<double> jackIodelayFigure(JackLoopClient &loop);

}  // namespace quorvel::testing
