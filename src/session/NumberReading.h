// Numbers as the command line takes them: the C locale whatever the user's,
// blanks around them allowed, nothing else.
#pragma once

#include <optional>
#include <string>

namespace quorvel::probe {

std::optional<int> readWholeNumber(const std::string &text);
// Finite ones only.
std::optional<double> readDecimalNumber(const std::string &text);

}  // namespace quorvel::probe
