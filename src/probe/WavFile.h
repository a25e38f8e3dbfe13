// A recording as a WAV file of 32-bit float samples (format 3), channels
// interleaved: what sox, numpy and every editor read.
#pragma once

#include <string>
#include <vector>

namespace quorvel::probe {

// `channels` all as long as the first. False with the reason.
bool writeFloatWav(const std::string &path,
                   const std::vector<std::vector<float>> &channels,
                   double sampleRate, std::string *error);

}  // namespace quorvel::probe
