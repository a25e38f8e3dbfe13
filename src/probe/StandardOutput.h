// Results go to standard output; a rig reads the exit status to know it has
// them. Output that cannot be written (a full disk, a closed stdout) is
// noted here and turns the run into one that could not measure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::probe {

// Whether standard output can be written to at all: false when it was
// closed before the program began (a later open would take its number).
bool standardOutputOpen();

// Writes `text` to standard output at once; the first failure is kept.
void writeOut(std::string_view text);

// Why what was written did not all reach standard output, or none when it
// did. Flushes first.
std::optional<std::string> outputFailure();

}  // namespace quorvel::probe
