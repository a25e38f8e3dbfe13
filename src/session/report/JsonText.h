// JSON documents as the probe has always printed them: keys in order,
// four-space indents, an empty array or object opened and closed on lines
// of their own, whole numbers (up to 2^53) without a point and other
// numbers in the shorter of their plain and exponent forms.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace quorvel::probe {

using Json = nlohmann::json;

// The document with a final newline.
std::string jsonText(const Json &document);

// The shortest text that reads back as `value`, plain or with an exponent
// of at least two digits, whichever is shorter (plain on a tie).
std::string shortestNumber(double value);

}  // namespace quorvel::probe
